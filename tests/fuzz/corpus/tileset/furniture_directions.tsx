<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_chest" tilewidth="64" tileheight="64" tilecount="4" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0">
  <properties>
   <property name="direction" value="S"/>
  </properties>
  <image width="64" height="64" source="scrap_chest_S.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="17" y="36">
    <polygon points="0,0 29,0 29,14 0,14"/>
   </object>
   <object id="2" name="horizon" x="32" y="50">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="1">
  <properties>
   <property name="direction" value="E"/>
  </properties>
  <image width="64" height="64" source="scrap_chest_E.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="22" y="36">
    <polygon points="0,0 19,0 19,14 0,14"/>
   </object>
   <object id="2" name="horizon" x="32" y="50">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <properties>
   <property name="direction" value="N"/>
  </properties>
  <image width="64" height="64" source="scrap_chest_N.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="17" y="36">
    <polygon points="0,0 29,0 29,14 0,14"/>
   </object>
   <object id="2" name="horizon" x="32" y="50">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <properties>
   <property name="direction" value="W"/>
  </properties>
  <image width="64" height="64" source="scrap_chest_W.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="22" y="36">
    <polygon points="0,0 19,0 19,14 0,14"/>
   </object>
   <object id="2" name="horizon" x="32" y="50">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
