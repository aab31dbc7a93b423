<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Test catalogue: entries only in the block's own context, including one for the
     display name, which must not be taken from this context. -->
<TS version="2.1" language="xx">
<context>
    <name>AlarmDelayPlugin</name>
    <message><source>告警</source><translation>T-alarm</translation></message>
    <message><source>使能</source><translation>T-enable</translation></message>
    <message><source>告警延迟</source><translation>T-wrong-context</translation></message>
    <message><source>过滤配置</source><translation>T-filter</translation></message>
    <message><source>延迟时间(s)</source><translation>T-delay</translation></message>
    <message><source>过滤配置不能为空</source><translation>T-filter-empty</translation></message>
    <message><source>延迟时间不能小于0</source><translation>T-delay-negative</translation></message>
    <message><source>最大值为14400！！！</source><translation>T-max</translation></message>
    <message><source>最小值为0！！！</source><translation>T-min</translation></message>
</context>
</TS>
