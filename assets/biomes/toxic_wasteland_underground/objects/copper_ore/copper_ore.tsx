<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="copper_ore" tilewidth="48" tileheight="48" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="48" height="48" source="copper_ore_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -8,4 -20,4 -28,0 -28,-5 -20,-9 -8,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="25" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="48" height="48" source="copper_ore_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="36" y="39">
    <polygon points="0,0 -8,3 -19,3 -27,0 -27,-6 -19,-10 -8,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="48" height="48" source="copper_ore_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="35" y="38">
    <polygon points="0,0 -6,4 -14,4 -20,0 -20,-6 -14,-10 -6,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="25" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="48" height="48" source="copper_ore_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -8,4 -21,4 -29,0 -29,-5 -21,-9 -8,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="48" height="48" source="copper_ore_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -7,4 -18,4 -26,0 -26,-5 -18,-9 -7,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="25" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="48" height="48" source="copper_ore_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="34" y="38">
    <polygon points="0,0 -6,4 -13,4 -19,0 -19,-6 -13,-10 -6,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="25" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="48" height="48" source="copper_ore_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -9,4 -21,4 -30,0 -30,-5 -21,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="48" height="48" source="copper_ore_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -9,4 -22,4 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="48" height="48" source="copper_ore_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="36" y="39">
    <polygon points="0,0 -8,4 -20,4 -28,0 -28,-5 -20,-9 -8,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="48" height="48" source="copper_ore_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="40" y="39">
    <polygon points="0,0 -9,4 -22,4 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
