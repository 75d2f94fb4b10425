<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="coal_ore" tilewidth="48" tileheight="48" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="48" height="48" source="coal_ore_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="24" y="37">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="48" height="48" source="coal_ore_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="25" y="34">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="48" height="48" source="coal_ore_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="23" y="38">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="48" height="48" source="coal_ore_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="25" y="35">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="48" height="48" source="coal_ore_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="24" y="36">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="48" height="48" source="coal_ore_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="24" y="38">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="48" height="48" source="coal_ore_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="24" y="36">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="48" height="48" source="coal_ore_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="24" y="34">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="48" height="48" source="coal_ore_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="23" y="35">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="48" height="48" source="coal_ore_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="24" y="36">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
