<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>KitBlock</name>
    <message>
        <source>输入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>级别</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>样例</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>级别在0到100之间</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KitUndeclared</name>
    <message>
        <source>Level</source>
        <translation>级别</translation>
    </message>
</context>
</TS>
