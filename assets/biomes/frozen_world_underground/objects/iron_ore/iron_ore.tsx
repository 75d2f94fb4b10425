<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="iron_ore" tilewidth="48" tileheight="48" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="48" height="48" source="iron_ore_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="36" y="39">
    <polygon points="0,0 -7,4 -17,4 -23,0 -23,-5 -17,-9 -7,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="48" height="48" source="iron_ore_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -7,3 -17,3 -24,0 -24,-6 -17,-10 -7,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="26" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="48" height="48" source="iron_ore_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="33" y="39">
    <polygon points="0,0 -6,3 -15,3 -21,0 -21,-6 -15,-10 -6,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="48" height="48" source="iron_ore_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -10,4 -23,4 -32,0 -32,-5 -23,-9 -10,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="48" height="48" source="iron_ore_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="35" y="39">
    <polygon points="0,0 -6,4 -16,4 -22,0 -22,-5 -16,-9 -6,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="48" height="48" source="iron_ore_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="32" y="38">
    <polygon points="0,0 -5,4 -12,4 -16,0 -16,-6 -12,-10 -5,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="48" height="48" source="iron_ore_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="40" y="39">
    <polygon points="0,0 -9,4 -22,4 -32,0 -32,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="48" height="48" source="iron_ore_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="40" y="39">
    <polygon points="0,0 -10,4 -23,4 -32,0 -32,-5 -23,-9 -10,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="48" height="48" source="iron_ore_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="37" y="39">
    <polygon points="0,0 -9,4 -21,4 -30,0 -30,-5 -21,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="48" height="48" source="iron_ore_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -9,4 -22,4 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
