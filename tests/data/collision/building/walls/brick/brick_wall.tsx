<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="brick_wall" tilewidth="32" tileheight="64" tilecount="2" columns="0">
 <tile id="0">
  <image width="32" height="64" source="brick_wall_0.png"/>
  <objectgroup><object id="1" x="0" y="32" width="32" height="32"/></objectgroup>
 </tile>
 <tile id="1">
  <image width="32" height="64" source="brick_wall_1.png"/>
  <objectgroup><object id="1" x="0" y="0" width="32" height="64"/></objectgroup>
 </tile>
</tileset>
