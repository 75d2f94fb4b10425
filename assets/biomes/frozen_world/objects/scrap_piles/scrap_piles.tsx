<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_piles" tilewidth="64" tileheight="64" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="64" height="64" source="scrap_pile_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="53" y="51">
    <polygon points="0,0 -8,6 -21,9 -34,6 -42,0 -42,-8 -34,-15 -21,-17 -8,-15 0,-8"/>
   </object>
   <object id="2" name="horizon" x="32" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="64" height="64" source="scrap_pile_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="53" y="51">
    <polygon points="0,0 -7,6 -19,9 -32,6 -39,0 -39,-8 -32,-15 -19,-17 -7,-15 0,-8"/>
   </object>
   <object id="2" name="horizon" x="34" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="64" height="64" source="scrap_pile_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="55" y="53">
    <polygon points="0,0 -9,5 -23,7 -36,5 -45,0 -45,-6 -36,-12 -23,-13 -9,-12 0,-6"/>
   </object>
   <object id="2" name="horizon" x="32" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="64" height="64" source="scrap_pile_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="50" y="53">
    <polygon points="0,0 -8,5 -20,7 -32,5 -39,0 -39,-7 -32,-12 -20,-14 -8,-12 0,-7"/>
   </object>
   <object id="2" name="horizon" x="30" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="64" height="64" source="scrap_pile_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="50" y="51">
    <polygon points="0,0 -7,7 -18,9 -29,7 -36,0 -36,-8 -29,-15 -18,-17 -7,-15 0,-8"/>
   </object>
   <object id="2" name="horizon" x="32" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="64" height="64" source="scrap_pile_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="51" y="53">
    <polygon points="0,0 -7,5 -19,7 -30,5 -37,0 -37,-7 -30,-12 -19,-14 -7,-12 0,-7"/>
   </object>
   <object id="2" name="horizon" x="32" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="64" height="64" source="scrap_pile_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="47" y="51">
    <polygon points="0,0 -6,7 -16,9 -27,7 -33,0 -33,-7 -27,-14 -16,-16 -6,-14 0,-7"/>
   </object>
   <object id="2" name="horizon" x="31" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="64" height="64" source="scrap_pile_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="52" y="52">
    <polygon points="0,0 -8,6 -21,8 -34,6 -42,0 -42,-7 -34,-13 -21,-15 -8,-13 0,-7"/>
   </object>
   <object id="2" name="horizon" x="31" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="64" height="64" source="scrap_pile_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="50" y="52">
    <polygon points="0,0 -7,6 -18,8 -29,6 -36,0 -36,-7 -29,-12 -18,-14 -7,-12 0,-7"/>
   </object>
   <object id="2" name="horizon" x="32" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="64" height="64" source="scrap_pile_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="50" y="50">
    <polygon points="0,0 -7,7 -18,10 -28,7 -35,0 -35,-8 -28,-15 -18,-18 -7,-15 0,-8"/>
   </object>
   <object id="2" name="horizon" x="32" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
