<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="rocks" tilewidth="48" tileheight="48" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="48" height="48" source="rock_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="38">
    <polygon points="0,0 -10,4 -23,4 -32,0 -32,-5 -23,-9 -10,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="48" height="48" source="rock_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="40" y="39">
    <polygon points="0,0 -10,4 -24,4 -33,0 -33,-5 -24,-9 -10,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="48" height="48" source="rock_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="32" y="38">
    <polygon points="0,0 -5,4 -12,4 -18,0 -18,-6 -12,-10 -5,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="48" height="48" source="rock_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="40" y="39">
    <polygon points="0,0 -9,3 -22,3 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="48" height="48" source="rock_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="41" y="39">
    <polygon points="0,0 -9,4 -23,4 -32,0 -32,-5 -23,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="25" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="48" height="48" source="rock_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="32" y="39">
    <polygon points="0,0 -5,3 -13,3 -18,0 -18,-6 -13,-10 -5,-10 0,-6"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="48" height="48" source="rock_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -9,4 -23,4 -32,0 -32,-5 -23,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="48" height="48" source="rock_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="39">
    <polygon points="0,0 -9,4 -22,4 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="48" height="48" source="rock_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="39">
    <polygon points="0,0 -9,4 -21,4 -30,0 -30,-5 -21,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="48" height="48" source="rock_10.png"/>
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
