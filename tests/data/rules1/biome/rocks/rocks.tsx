<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="rocks" tilewidth="48" tileheight="48" tilecount="1" columns="0">
 <tile id="1">
  <image width="48" height="48" source="rock_1.png"/>
  <objectgroup><object id="1" x="4" y="4" width="40" height="40"/></objectgroup>
 </tile>
</tileset>
