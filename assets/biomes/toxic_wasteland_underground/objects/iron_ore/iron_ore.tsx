<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="iron_ore" tilewidth="48" tileheight="48" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="48" height="48" source="iron_ore_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="36" y="39">
    <polygon points="0,0 -8,4 -20,4 -28,0 -28,-5 -20,-9 -8,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="48" height="48" source="iron_ore_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -9,3 -21,3 -29,0 -29,-5 -21,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="48" height="48" source="iron_ore_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="33" y="38">
    <polygon points="0,0 -6,4 -15,4 -21,0 -21,-5 -15,-9 -6,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="48" height="48" source="iron_ore_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="37" y="39">
    <polygon points="0,0 -8,3 -19,3 -26,0 -26,-6 -19,-10 -8,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="48" height="48" source="iron_ore_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -9,4 -22,4 -32,0 -32,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="48" height="48" source="iron_ore_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="31" y="38">
    <polygon points="0,0 -5,4 -13,4 -18,0 -18,-6 -13,-11 -5,-11 0,-6"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="48" height="48" source="iron_ore_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -9,4 -21,4 -29,0 -29,-5 -21,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="48" height="48" source="iron_ore_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="40" y="39">
    <polygon points="0,0 -9,4 -22,4 -32,0 -32,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="48" height="48" source="iron_ore_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -9,4 -22,4 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="48" height="48" source="iron_ore_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -9,4 -22,4 -30,0 -30,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
