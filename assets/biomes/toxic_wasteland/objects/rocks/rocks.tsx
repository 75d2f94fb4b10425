<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="rocks" tilewidth="48" tileheight="48" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="48" height="48" source="rock_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="37" y="41">
    <polygon points="0,0 -7,3 -16,3 -23,0 -23,-3 -16,-6 -7,-6 0,-3"/>
   </object>
   <object id="2" name="horizon" x="25" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="48" height="48" source="rock_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="40">
    <polygon points="0,0 -9,3 -22,3 -31,0 -31,-5 -22,-9 -9,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="48" height="48" source="rock_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="33" y="40">
    <polygon points="0,0 -4,3 -10,3 -14,0 -14,-5 -10,-9 -4,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="26" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="48" height="48" source="rock_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="41">
    <polygon points="0,0 -9,3 -22,3 -32,0 -32,-4 -22,-6 -9,-6 0,-4"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="48" height="48" source="rock_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="35" y="41">
    <polygon points="0,0 -7,3 -17,3 -24,0 -24,-4 -17,-7 -7,-7 0,-4"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="48" height="48" source="rock_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="33" y="39">
    <polygon points="0,0 -6,4 -14,4 -20,0 -20,-5 -14,-9 -6,-9 0,-5"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="48" height="48" source="rock_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="41">
    <polygon points="0,0 -8,3 -20,3 -28,0 -28,-3 -20,-6 -8,-6 0,-3"/>
   </object>
   <object id="2" name="horizon" x="24" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="48" height="48" source="rock_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="38" y="42">
    <polygon points="0,0 -9,2 -21,2 -29,0 -29,-3 -21,-5 -9,-5 0,-3"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="48" height="48" source="rock_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="35" y="42">
    <polygon points="0,0 -7,2 -18,2 -26,0 -26,-3 -18,-5 -7,-5 0,-3"/>
   </object>
   <object id="2" name="horizon" x="22" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="48" height="48" source="rock_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="39" y="41">
    <polygon points="0,0 -10,3 -22,3 -31,0 -31,-3 -22,-5 -10,-5 0,-3"/>
   </object>
   <object id="2" name="horizon" x="23" y="43">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
