<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_workbench" tilewidth="64" tileheight="64" tilecount="4" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0">
  <properties>
   <property name="direction" value="S"/>
  </properties>
  <image width="64" height="64" source="scrap_workbench_S.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="15" y="38">
    <polygon points="0,0 33,0 33,12 0,12"/>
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
  <image width="64" height="64" source="scrap_workbench_E.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="21" y="38">
    <polygon points="0,0 21,0 21,12 0,12"/>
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
  <image width="64" height="64" source="scrap_workbench_N.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="15" y="38">
    <polygon points="0,0 33,0 33,12 0,12"/>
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
  <image width="64" height="64" source="scrap_workbench_W.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="21" y="38">
    <polygon points="0,0 21,0 21,12 0,12"/>
   </object>
   <object id="2" name="horizon" x="32" y="50">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
