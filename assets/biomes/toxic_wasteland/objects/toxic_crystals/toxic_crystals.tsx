<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="toxic_crystals" tilewidth="64" tileheight="64" tilecount="10" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="1">
  <image width="64" height="64" source="toxic_crystal_01.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="32" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <image width="64" height="64" source="toxic_crystal_02.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="31" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="3">
  <image width="64" height="64" source="toxic_crystal_03.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="31" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="4">
  <image width="64" height="64" source="toxic_crystal_04.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="30" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="5">
  <image width="64" height="64" source="toxic_crystal_05.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="31" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="6">
  <image width="64" height="64" source="toxic_crystal_06.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="32" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <image width="64" height="64" source="toxic_crystal_07.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="34" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="8">
  <image width="64" height="64" source="toxic_crystal_08.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="31" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="9">
  <image width="64" height="64" source="toxic_crystal_09.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="31" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
 <tile id="10">
  <image width="64" height="64" source="toxic_crystal_10.png"/>
  <objectgroup draworder="index" id="2">
   <object id="1" name="horizon" x="31" y="57">
    <point/>
   </object>
  </objectgroup>
 </tile>
</tileset>
