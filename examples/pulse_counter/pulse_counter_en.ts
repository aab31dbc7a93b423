<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>PulseCounterBlock</name>
    <message>
        <location filename="pulsecounterblock.cpp" line="+24"/>
        <source>计数</source>
        <translation>Count</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>到达</source>
        <translation>Reached</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>脉冲计数器</source>
        <translation>Pulse Counter</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>计数上限</source>
        <translation>Count limit</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>标签不能超过 %1 个字符</source>
        <translation>The label must not be longer than %1 characters</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>计数上限必须在 %1 到 %2 之间</source>
        <translation>The count limit must be between %1 and %2</translation>
    </message>
</context>
<context>
    <name>PulseCounterDlg</name>
    <message>
        <location filename="pulsecounterdlg.ui" line="+14"/>
        <source>计数配置</source>
        <translation>Count Configuration</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>计数上限:</source>
        <translation>Count limit:</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>标签:</source>
        <translation>Label:</translation>
    </message>
</context>
</TS>
