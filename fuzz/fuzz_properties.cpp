// The block's parameters written through the property system, as a host does, with values
// of every kind a host might hold: a byte stream becomes a sequence of writes.
//
// What the block can promise is judged on the int it receives. Qt 5.15 converts any other
// variant to int before the setter runs, and that conversion is Qt's: numbers outside the
// int range wrap (the double 4294967396.0 arrives as 100), and an invalid variant arrives as
// 0, the type's default, because the property has no RESET. So for those writes the value
// delivered is taken from Qt's own conversion, and the block is then held to the same rules
// as for an int: the stored delay time is always within 0 to 14400; a refused value sends
// exactly one message and changes nothing; an accepted one sends none.
#include <cblock.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QPluginLoader>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr int kMinDelay = 0;
constexpr int kMaxDelay = 14400;

QObject *root = nullptr;

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz_properties: %s\n", what);
    std::abort();
}

class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {}

    bool atEnd() const { return m_pos >= m_size; }

    template<typename T> T take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), m_size - m_pos);
        std::memcpy(&value, m_data + m_pos, n);
        m_pos += n;
        return value;
    }

    QByteArray takeBytes()
    {
        const size_t n = std::min<size_t>(take<uint8_t>(), m_size - m_pos);
        const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), int(n));
        m_pos += n;
        return bytes;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

const int kIntEdges[] = {kMinDelay,
                         1,
                         120,
                         kMaxDelay - 1,
                         kMaxDelay,
                         kMaxDelay + 1,
                         -1,
                         -kMaxDelay,
                         2 * kMaxDelay,
                         std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max()};

const double kDoubleEdges[] = {14400.0,
                               14400.4,
                               14400.5,
                               -0.4,
                               -0.5,
                               0.5,
                               4294967396.0,
                               -4294967296.0,
                               9.3e18,
                               1e300,
                               -1e300,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min()};

template<typename T, size_t N> T pick(const T (&table)[N], Input &in)
{
    return table[in.take<uint8_t>() % N];
}

QVariant delayValue(uint8_t kind, Input &in)
{
    switch (kind % 12) {
    case 0:
        return in.take<int>();
    case 1:
        return pick(kIntEdges, in);
    case 2:
        return qlonglong(in.take<int64_t>());
    case 3:
        return qulonglong(pick(kIntEdges, in)) + (qulonglong(in.take<uint8_t>()) << 32);
    case 4:
        return in.take<double>();
    case 5:
        return pick(kDoubleEdges, in);
    case 6:
        return QString::number(qlonglong(pick(kIntEdges, in)) + in.take<int8_t>());
    case 7:
        return QString::fromUtf8(in.takeBytes());
    case 8:
        return in.takeBytes();
    case 9:
        return bool(in.take<uint8_t>() & 1);
    case 10:
        return uint(in.take<uint32_t>());
    default:
        return QVariant();
    }
}

QVariant filterValue(uint8_t kind, Input &in)
{
    switch (kind % 5) {
    case 0:
        return QString::fromUtf8(in.takeBytes());
    case 1:
        return QString::fromLatin1(in.takeBytes());
    case 2: {
        // Any UTF-16, unpaired surrogates and NULs included.
        const QByteArray bytes = in.takeBytes();
        return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    }
    case 3:
        return in.take<int>();
    default:
        return QVariant();
    }
}

struct Block
{
    std::unique_ptr<CBlock> object;
    QStringList messages;

    int delay() const
    {
        const QVariant value = object->property("DelayTime");
        require(value.userType() == QMetaType::Int, "DelayTime does not read as an int");
        return value.toInt();
    }
    QString filter() const
    {
        const QVariant value = object->property("Filter");
        require(value.userType() == QMetaType::QString, "Filter does not read as a string");
        return value.toString();
    }
};

void writeDelay(Block &block, const QVariant &value)
{
    // The int the setter receives, by the same conversion QMetaProperty::write applies.
    bool delivered = true;
    int seconds = 0;
    if (value.userType() == QMetaType::Int) {
        seconds = value.toInt();
    } else if (value.isValid()) {
        QVariant converted = value;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        delivered = converted.convert(QMetaType(QMetaType::Int));
#else
        delivered = converted.convert(QMetaType::Int);
#endif
        seconds = converted.toInt();
    }

    const int before = block.delay();
    const QString filter = block.filter();
    block.messages.clear();
    const bool written = block.object->setProperty("DelayTime", value);
    const int after = block.delay();

    require(after >= kMinDelay && after <= kMaxDelay, "the stored delay time left 0..14400");
    require(block.filter() == filter, "a DelayTime write changed Filter");
    require(written == delivered, "setProperty disagrees with Qt's conversion");
    if (!delivered) {
        require(after == before, "a value Qt cannot convert changed the delay time");
        require(block.messages.isEmpty(), "a value Qt cannot convert sent a message");
    } else if (seconds > kMaxDelay) {
        require(after == before, "a delay time above 14400 was stored");
        require(block.messages == QStringList{QStringLiteral("最大值为14400！！！")},
                "a delay time above 14400 did not send exactly its one message");
    } else if (seconds < kMinDelay) {
        require(after == before, "a negative delay time was stored");
        require(block.messages == QStringList{QStringLiteral("最小值为0！！！")},
                "a negative delay time did not send exactly its one message");
    } else {
        require(after == seconds, "an accepted delay time was not stored as given");
        require(block.messages.isEmpty(), "an accepted delay time sent a message");
    }
}

void writeFilter(Block &block, const QVariant &value)
{
    const QString expected = value.isValid() ? value.toString() : QString();
    const int delay = block.delay();
    block.messages.clear();
    require(block.object->setProperty("Filter", value), "a Filter write was not taken");
    // A text is its own conversion, so for texts this asks for the verbatim value.
    require(block.filter() == expected, "Filter does not hold the text written");
    require(block.delay() == delay, "a Filter write changed DelayTime");
    require(block.messages.isEmpty(), "a Filter write sent a message");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    static int argc = 1;
    static char *args[] = {(*argv)[0], nullptr};
    new QCoreApplication(argc, args);
    static QPluginLoader *loader = new QPluginLoader(QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    root = loader->instance();
    if (!qobject_cast<CBlock *>(root)) {
        std::fprintf(stderr,
                     "fuzz_properties: cannot load %s: %s\n",
                     ALARMDELAY_PLUGIN_PATH,
                     qPrintable(loader->errorString()));
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Block block;
    block.object.reset(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
    require(block.object != nullptr, "the invokable constructor gave no block");
    QObject::connect(block.object.get(),
                     &CBlock::signalErrorDisplay,
                     [&block](const QString &message) { block.messages.append(message); });
    require(block.delay() == 120 && block.filter().isEmpty(), "a new block lacks its defaults");

    Input in(data, size);
    while (!in.atEnd()) {
        const auto op = in.take<uint8_t>();
        if (op & 0x80)
            writeFilter(block, filterValue(op, in));
        else
            writeDelay(block, delayValue(op, in));
        require(block.object->checkParams().isEmpty() != block.filter().isEmpty(),
                "checkParams disagrees with the stored filter text");
    }
    return 0;
}
