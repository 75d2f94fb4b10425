<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="brick_wall" tilewidth="32" tileheight="64" tilecount="2" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0">
  <image width="32" height="64" source="brick_wall.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="0" y="32">
    <polygon points="0,0 32,0 32,32 0,32"/>
   </object>
   <object id="2" name="horizon" x="16" y="64">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="1">
  <image width="32" height="64" source="brick_wall_top.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="collision" x="0" y="32">
    <polygon points="0,0 32,0 32,32 0,32"/>
   </object>
   <object id="2" name="horizon" x="16" y="64">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
