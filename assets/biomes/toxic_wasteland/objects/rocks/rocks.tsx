<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="rocks" tilewidth="48" tileheight="48" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="48" height="48" source="rock_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -7,4 -18,4 -26,0 -26,-5 -18,-9 -7,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="25" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="48" height="48" source="rock_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="40" y="38">
    <polygon points="0,0 -9,4 -23,4 -33,0 -33,-5 -23,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="48" height="48" source="rock_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="34" y="38">
    <polygon points="0,0 -5,4 -12,4 -16,0 -16,-6 -12,-10 -5,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="26" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="48" height="48" source="rock_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -10,4 -24,4 -34,0 -34,-5 -24,-9 -10,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="48" height="48" source="rock_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="36" y="39">
    <polygon points="0,0 -8,4 -19,4 -27,0 -27,-5 -19,-9 -8,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="48" height="48" source="rock_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="34" y="38">
    <polygon points="0,0 -7,4 -16,4 -22,0 -22,-7 -16,-12 -7,-12 0,-7"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="48" height="48" source="rock_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -9,4 -22,4 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="48" height="48" source="rock_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -10,4 -23,4 -32,0 -32,-5 -23,-9 -10,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="48" height="48" source="rock_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="36" y="39">
    <polygon points="0,0 -8,4 -20,4 -29,0 -29,-5 -20,-9 -8,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="48" height="48" source="rock_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -9,4 -23,4 -32,0 -32,-5 -23,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
