<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_chest" tilewidth="64" tileheight="64" tilecount="4" columns="0">
 <tile id="0">
  <properties><property name="direction" value="S"/></properties>
  <image width="64" height="64" source="scrap_chest_s.png"/>
  <objectgroup><object id="1" x="8" y="24" width="48" height="32"/></objectgroup>
 </tile>
 <tile id="1">
  <properties><property name="direction" value="N"/></properties>
  <image width="64" height="64" source="scrap_chest_n.png"/>
  <objectgroup><object id="1" x="8" y="24" width="48" height="32"/></objectgroup>
 </tile>
 <tile id="2">
  <properties><property name="direction" value="E"/></properties>
  <image width="64" height="64" source="scrap_chest_e.png"/>
  <objectgroup><object id="1" x="16" y="8" width="32" height="48"/></objectgroup>
 </tile>
 <tile id="3">
  <properties><property name="direction" value="W"/></properties>
  <image width="64" height="64" source="scrap_chest_w.png"/>
  <objectgroup><object id="1" x="16" y="8" width="32" height="48"/></objectgroup>
 </tile>
</tileset>
