<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MarkdownPage</name>
    <message>
        <location filename="../tools/fbdview/shared/markdownpage.cpp" line="+99"/>
        <location line="+70"/>
        <source>Type key</source>
        <translation>类型键</translation>
    </message>
    <message>
        <location line="-69"/>
        <source>Class</source>
        <translation>类</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+68"/>
        <source>Plug-in file</source>
        <translation>插件文件</translation>
    </message>
    <message>
        <location line="-65"/>
        <source>Icon</source>
        <translation>图标</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+28"/>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <location line="-27"/>
        <source>%1 × %2 pixels</source>
        <translation>%1 × %2 像素</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Inputs</source>
        <translation>输入</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Outputs</source>
        <translation>输出</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Data type</source>
        <translation>数据类型</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+15"/>
        <location line="+32"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location line="-34"/>
        <source>Parameters</source>
        <translation>参数</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Value of a new block</source>
        <translation>新块的值</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Editor kind</source>
        <translation>编辑器类型</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Dynamic properties</source>
        <translation>动态属性</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Property</source>
        <translation>属性</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Check</source>
        <translation>检查</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>A new block passes its check.</source>
        <translation>新块通过检查。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>A new block reports: %1</source>
        <translation>新块报告：%1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Block reference</source>
        <translation>功能块参考</translation>
    </message>
</context>
</TS>
