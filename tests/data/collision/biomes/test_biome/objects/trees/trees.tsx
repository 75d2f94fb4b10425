<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="trees" tilewidth="128" tileheight="192" tilecount="6" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <!-- trunk outline drawn as a polygon around the image's bottom centre -->
 <tile id="0">
  <image width="128" height="192" source="tree_0.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" x="44" y="172">
    <polygon points="0,0 40,0 40,40 0,40"/>
   </object>
  </objectgroup>
 </tile>
 <!-- rectangle object -->
 <tile id="1">
  <image width="128" height="192" source="tree_1.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" x="10" y="100" width="40" height="20"/>
  </objectgroup>
 </tile>
 <!-- a point object is skipped, the polygon after it is used -->
 <tile id="2">
  <image width="128" height="192" source="tree_2.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" x="3" y="4"><point/></object>
   <object id="2" x="20" y="30"><polygon points="0,0 30,0 30,30"/></object>
  </objectgroup>
 </tile>
 <!-- two polygons: only the first counts -->
 <tile id="3">
  <image width="128" height="192" source="tree_3.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" x="0" y="0"><polygon points="0,0 20,0 20,20 0,20"/></object>
   <object id="2" x="100" y="100"><polygon points="0,0 20,0 20,20 0,20"/></object>
  </objectgroup>
 </tile>
 <!-- an 8 px sliver vanishes when shrunk by 5 px -->
 <tile id="4">
  <image width="128" height="192" source="tree_4.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" x="60" y="100" width="8" height="60"/>
  </objectgroup>
 </tile>
 <!-- image only: a size but no shape -->
 <tile id="5">
  <image width="96" height="160" source="tree_5.png"/>
 </tile>
</tileset>
