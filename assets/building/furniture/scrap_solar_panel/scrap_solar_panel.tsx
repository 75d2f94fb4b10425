<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_solar_panel" tilewidth="64" tileheight="64" tilecount="4" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0">
  <properties>
   <property name="direction" value="S"/>
  </properties>
  <image width="64" height="64" source="scrap_solar_panel_S.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="20" y="38">
    <polygon points="0,0 23,0 23,12 0,12"/>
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
  <image width="64" height="64" source="scrap_solar_panel_E.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="24" y="38">
    <polygon points="0,0 15,0 15,12 0,12"/>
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
  <image width="64" height="64" source="scrap_solar_panel_N.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="20" y="38">
    <polygon points="0,0 23,0 23,12 0,12"/>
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
  <image width="64" height="64" source="scrap_solar_panel_W.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="24" y="38">
    <polygon points="0,0 15,0 15,12 0,12"/>
   </object>
   <object id="2" name="horizon" x="32" y="50">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
