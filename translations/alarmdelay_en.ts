<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AlarmDelayDlg</name>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>延迟配置</source>
        <translation>Alarm Delay Settings</translation>
    </message>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>延迟时间(s)</source>
        <translation>Delay time (s)</translation>
    </message>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>s</source>
        <translation> s</translation>
    </message>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>过滤条件</source>
        <translation>Alarm filter</translation>
    </message>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>过滤已确认</source>
        <translation>Filter out acknowledged alarms</translation>
    </message>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>过滤已复归</source>
        <translation>Filter out alarms returned to normal</translation>
    </message>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../dialogs/alarmdelaydlg.ui"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>AlarmDelayPlugin</name>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>告警</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>使能</source>
        <translation>Enable</translation>
    </message>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>过滤配置</source>
        <translation>Alarm filter</translation>
    </message>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>延迟时间(s)</source>
        <translation>Delay time (s)</translation>
    </message>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>过滤配置不能为空</source>
        <translation>The alarm filter is not set</translation>
    </message>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>延迟时间不能小于0</source>
        <translation>The delay time must not be less than 0 s</translation>
    </message>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>最大值为14400！！！</source>
        <translation>The delay time must not be more than 14400 s</translation>
    </message>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>最小值为0！！！</source>
        <translation>The delay time must not be less than 0 s</translation>
    </message>
</context>
<context>
    <name>FilterStyleDlg</name>
    <message>
        <location filename="../dialogs/filterstyledlg.ui"/>
        <source>过滤格式</source>
        <translation>Alarm Filter Settings</translation>
    </message>
    <message>
        <location filename="../dialogs/filterstyledlg.ui"/>
        <source>过滤已确认</source>
        <translation>Filter out acknowledged alarms</translation>
    </message>
    <message>
        <location filename="../dialogs/filterstyledlg.ui"/>
        <source>过滤已复归</source>
        <translation>Filter out alarms returned to normal</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../block/alarmdelayplugin.cpp"/>
        <source>告警延迟</source>
        <translation>Alarm Delay</translation>
    </message>
</context>
</TS>
