<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_piles" tilewidth="64" tileheight="64" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="64" height="64" source="scrap_pile_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="48" y="51">
    <polygon points="0,0 -7,6 -18,9 -29,6 -36,0 -36,-9 -29,-16 -18,-18 -7,-16 0,-9"/>
   </object>
   <object id="2" name="horizon" x="30" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="64" height="64" source="scrap_pile_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="51" y="53">
    <polygon points="0,0 -7,5 -20,7 -33,5 -41,0 -41,-6 -33,-11 -20,-13 -7,-11 0,-6"/>
   </object>
   <object id="2" name="horizon" x="31" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="64" height="64" source="scrap_pile_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="54" y="53">
    <polygon points="0,0 -8,5 -20,7 -33,5 -40,0 -40,-7 -33,-12 -20,-14 -8,-12 0,-7"/>
   </object>
   <object id="2" name="horizon" x="34" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="64" height="64" source="scrap_pile_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="47" y="53">
    <polygon points="0,0 -6,5 -16,7 -27,5 -33,0 -33,-6 -27,-11 -16,-13 -6,-11 0,-6"/>
   </object>
   <object id="2" name="horizon" x="31" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="64" height="64" source="scrap_pile_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="50" y="52">
    <polygon points="0,0 -6,6 -16,8 -27,6 -33,0 -33,-6 -27,-12 -16,-14 -6,-12 0,-6"/>
   </object>
   <object id="2" name="horizon" x="34" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="64" height="64" source="scrap_pile_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="56" y="52">
    <polygon points="0,0 -9,6 -23,8 -36,6 -45,0 -45,-6 -36,-12 -23,-14 -9,-12 0,-6"/>
   </object>
   <object id="2" name="horizon" x="33" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="64" height="64" source="scrap_pile_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="48" y="53">
    <polygon points="0,0 -7,5 -17,7 -28,5 -34,0 -34,-7 -28,-12 -17,-14 -7,-12 0,-7"/>
   </object>
   <object id="2" name="horizon" x="31" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="64" height="64" source="scrap_pile_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="52" y="51">
    <polygon points="0,0 -7,6 -18,9 -30,6 -37,0 -37,-9 -30,-15 -18,-18 -7,-15 0,-9"/>
   </object>
   <object id="2" name="horizon" x="34" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="64" height="64" source="scrap_pile_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="55" y="52">
    <polygon points="0,0 -8,6 -22,8 -36,6 -44,0 -44,-6 -36,-12 -22,-14 -8,-12 0,-6"/>
   </object>
   <object id="2" name="horizon" x="33" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="64" height="64" source="scrap_pile_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="54" y="50">
    <polygon points="0,0 -8,7 -21,10 -34,7 -42,0 -42,-8 -34,-15 -21,-18 -8,-15 0,-8"/>
   </object>
   <object id="2" name="horizon" x="33" y="58">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
