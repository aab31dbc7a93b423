# What every part of the qmake build shares, as the root CMakeLists.txt sets it for CMake.
# Only what Qt 5.9's qmake has.

# The product code is C++11; Qt 6 asks for C++17 itself.
lessThan(QT_MAJOR_VERSION, 6): CONFIG += c++11
CONFIG += hide_symbols warn_on

# Qt's strict settings: no silent conversions between bytes and text, no "signals"/"slots"/
# "emit" keywords, and QStringBuilder for every concatenation.
DEFINES += \
    QT_NO_CAST_FROM_ASCII \
    QT_NO_CAST_TO_ASCII \
    QT_NO_CAST_FROM_BYTEARRAY \
    QT_NO_URL_CAST_FROM_STRING \
    QT_USE_QSTRINGBUILDER \
    QT_NO_KEYWORDS

# The build folder mirrors the install folder: lib/, lib/fbd/plugins/, share/fbd/translations/.
FBD_BUILD = $$shadowed($$PWD)
isEmpty(PREFIX): PREFIX = /usr/local
