<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="trees" tilewidth="192" tileheight="192" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="192" height="192" source="tree_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="103" y="173">
    <polygon points="0,0 -5,4 -13,4 -18,0 -18,-4 -13,-8 -5,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="94" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="192" height="192" source="tree_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="103" y="173">
    <polygon points="0,0 -5,4 -11,4 -16,0 -16,-4 -11,-8 -5,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="95" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="192" height="192" source="tree_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="107" y="173">
    <polygon points="0,0 -5,4 -11,4 -16,0 -16,-4 -11,-8 -5,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="99" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="192" height="192" source="tree_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="101" y="173">
    <polygon points="0,0 -5,4 -13,4 -18,0 -18,-4 -13,-8 -5,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="92" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="192" height="192" source="tree_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="100" y="173">
    <polygon points="0,0 -4,4 -10,4 -14,0 -14,-4 -10,-8 -4,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="93" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="192" height="192" source="tree_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="105" y="173">
    <polygon points="0,0 -5,4 -11,4 -16,0 -16,-4 -11,-8 -5,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="97" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="192" height="192" source="tree_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="103" y="173">
    <polygon points="0,0 -6,4 -14,4 -20,0 -20,-4 -14,-8 -6,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="93" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="192" height="192" source="tree_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="110" y="173">
    <polygon points="0,0 -5,4 -11,4 -16,0 -16,-4 -11,-8 -5,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="102" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="192" height="192" source="tree_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="102" y="173">
    <polygon points="0,0 -7,4 -15,4 -22,0 -22,-4 -15,-8 -7,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="91" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="192" height="192" source="tree_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="102" y="173">
    <polygon points="0,0 -7,4 -15,4 -22,0 -22,-4 -15,-8 -7,-8 0,-4"/>
   </object>
   <object id="2" name="horizon" x="91" y="174">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
