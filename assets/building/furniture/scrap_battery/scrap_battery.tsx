<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_battery" tilewidth="64" tileheight="64" tilecount="4" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0">
  <properties>
   <property name="direction" value="S"/>
  </properties>
  <image width="64" height="64" source="scrap_battery_S.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="18" y="36">
    <polygon points="0,0 27,0 27,14 0,14"/>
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
  <image width="64" height="64" source="scrap_battery_E.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="23" y="36">
    <polygon points="0,0 17,0 17,14 0,14"/>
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
  <image width="64" height="64" source="scrap_battery_N.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="18" y="36">
    <polygon points="0,0 27,0 27,14 0,14"/>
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
  <image width="64" height="64" source="scrap_battery_W.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="23" y="36">
    <polygon points="0,0 17,0 17,14 0,14"/>
   </object>
   <object id="2" name="horizon" x="32" y="50">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
