<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="scrap_battery" tilewidth="64" tileheight="64" tilecount="1" columns="0">
 <tile id="0">
  <image width="64" height="64" source="scrap_battery.png"/>
  <objectgroup><object id="1" x="12" y="12" width="40" height="40"/></objectgroup>
 </tile>
</tileset>
