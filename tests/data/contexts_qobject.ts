<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Test catalogue: the display name in the generic context only. -->
<TS version="2.1" language="xx">
<context>
    <name>QObject</name>
    <message><source>告警延迟</source><translation>T-name</translation></message>
    <message><source>告警</source><translation>T-wrong-context</translation></message>
</context>
</TS>
