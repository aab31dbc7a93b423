#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class CBlock;

// The messages that a block sends through signalErrorDisplay while this lives.
class BlockMessages
{
public:
    // Each message goes to onMessage when given, else into messages().
    explicit BlockMessages(CBlock *block, std::function<void(const QString &)> onMessage = nullptr);
    ~BlockMessages();
    BlockMessages(const BlockMessages &) = delete;
    BlockMessages &operator=(const BlockMessages &) = delete;

    const QStringList &messages() const { return m_messages; }
    bool isEmpty() const { return m_messages.isEmpty(); }
    void clear() { m_messages.clear(); }

private:
    QMetaObject::Connection m_connection;
    QStringList m_messages;
};

// A value as JSON: every whole number type, the narrow ones too, as a number.
QJsonValue jsonValue(const QVariant &value);

// A value for one parameter, already converted to the parameter's type.
struct Assignment
{
    QMetaProperty property;
    QVariant value;
};

// Finds a block's parameters by name and converts the values to write into them
// (blockanswer.h writes them).
//
// Values are converted strictly: a number that does not fit the parameter's type, or a
// value of another kind, is an error, never wrapped or cut to fit.
class ParameterWriter
{
public:
    // The parameters of a block class: its user properties beyond those of CBlock, in the
    // order the class declares them.
    static QVector<QMetaProperty> parameters(const QMetaObject *metaObject);
    // The writable parameter called name; false with a message naming it otherwise.
    static bool find(const QMetaObject *metaObject,
                     const QString &name,
                     QMetaProperty *property,
                     QString *error);
    // Converts a value written on the command line.
    static bool
    fromText(const QMetaProperty &property, const QString &text, QVariant *value, QString *error);
    // Converts a value read from JSON; the JSON kind must match the parameter's type.
    static bool fromJson(const QMetaProperty &property,
                         const QJsonValue &json,
                         QVariant *value,
                         QString *error);
    // Parses NAME=VALUE texts into assignments, in the order given.
    static bool parseAssignments(const QMetaObject *metaObject,
                                 const QStringList &texts,
                                 QVector<Assignment> *assignments,
                                 QString *error);

    // Every parameter's current value, by name.
    static QJsonObject values(CBlock *block);
};
