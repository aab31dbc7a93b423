// What a block costs the host: creation time, heap held, and how both scale.
#include "benchenv.h"
#include "heapcounter.h"
#include "paired.h"

#include <cblock.h>

#include <QCoreApplication>
#include <QVariant>

#include <vector>

namespace {

// The constructor's required work in its cheapest form: four ports, four display names
// through translation, three dynamic properties, and the same two members.
class FloorBlock : public CBlock
{
    Q_OBJECT

public:
    Q_INVOKABLE FloorBlock()
    {
        addInPort(CPort(this, QStringLiteral("I1"), PortDataType4));
        addInPort(CPort(this, QStringLiteral("IL"), PortDataType2));
        addOutPort(CPort(this, QStringLiteral("O1"), PortDataType4));
        addOutPort(CPort(this, QStringLiteral("OL"), PortDataType2));
        setInPortShowName(0, QCoreApplication::translate("AlarmDelayPlugin", "告警"));
        setInPortShowName(1, QCoreApplication::translate("AlarmDelayPlugin", "使能"));
        setOutPortShowName(0, QCoreApplication::translate("AlarmDelayPlugin", "告警"));
        setOutPortShowName(1, QCoreApplication::translate("AlarmDelayPlugin", "使能"));
        setProperty("_ShowName", QCoreApplication::translate("QObject", "告警延迟"));
        setProperty("_ValueEditType_DelayTime", 1);
        setProperty("_ValueEditType_Filter", 6);
    }

    QString blockType() const override { return QString(); }
    QString blockShowName() const override { return QString(); }
    QString paramShowName(const QString &name) const override { return name; }
    QString checkParams() const override { return QString(); }
    void editParam(const QString &) override {}
    QIcon blockIcon() const override { return QIcon(); }

private:
    int m_delayTime = 120;
    QString m_filter;
};

// As a host makes blocks.
QObject *newAlarmDelay()
{
    return alarmDelayRoot()->metaObject()->newInstance();
}

// The plug-in's constructor alone, without the lookup that newInstance does first.
QObject *constructAlarmDelay()
{
    QObject *block = nullptr;
    void *arguments[] = {&block};
    alarmDelayRoot()->metaObject()->static_metacall(QMetaObject::CreateInstance, 0, arguments);
    return block;
}

QObject *newFloor()
{
    return new FloorBlock;
}

QObject *newFloorByName()
{
    return FloorBlock::staticMetaObject.newInstance();
}

// Seconds to make count blocks, which are then deleted outside the clock.
template<QObject *(*make)()> double makeBlocks(size_t count)
{
    std::vector<QObject *> blocks;
    blocks.reserve(count);
    const double seconds = timed([&] {
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(make());
    });
    for (QObject *block : blocks)
        delete block;
    return seconds;
}

template<QObject *(*ours)(), QObject *(*baseline)()> void creation(benchmark::State &state)
{
    constexpr size_t kRound = 100;
    runPaired(
            state,
            [] { return makeBlocks<ours>(kRound); },
            [] { return makeBlocks<baseline>(kRound); },
            kRound,
            kRound);
}

// Seconds that the first and the last thousand of 100,000 blocks took to make, one after
// another, so that the last thousand is made while 99,000 others are alive.
struct Growth
{
    double first = 0;
    double last = 0;
};

template<QObject *(*make)()> Growth populate()
{
    constexpr size_t kChunk = 1000;
    constexpr size_t kBlocks = 100000;
    std::vector<QObject *> blocks;
    blocks.reserve(kBlocks);
    Growth growth;
    for (size_t made = 0; made < kBlocks; made += kChunk) {
        const double seconds = timed([&] {
            for (size_t i = 0; i < kChunk; ++i)
                blocks.push_back(make());
        });
        if (made == 0)
            growth.first = seconds;
        if (made + kChunk == kBlocks)
            growth.last = seconds;
    }
    for (QObject *block : blocks)
        delete block;
    return growth;
}

// How much slower the last thousand is made than the first, ours against the floor's, in
// turns: a heap grown to 100 MB slows the last thousand whatever the block, by as much as
// what the heap held before makes it, as the floor's own slowdown shows; only what ours adds
// to that is the block's.
void population(benchmark::State &state)
{
    Growth ours;
    Growth floor;
    bool oursFirst = true;
    for (auto _ : state) {
        Growth a;
        Growth b;
        const double seconds = timed([&] {
            a = oursFirst ? populate<newAlarmDelay>() : populate<newFloor>();
            b = oursFirst ? populate<newFloor>() : populate<newAlarmDelay>();
        });
        const Growth &oursRound = oursFirst ? a : b;
        const Growth &floorRound = oursFirst ? b : a;
        oursFirst = !oursFirst;
        ours.first += oursRound.first;
        ours.last += oursRound.last;
        floor.first += floorRound.first;
        floor.last += floorRound.last;
        state.SetIterationTime(seconds);
    }
    state.counters["ours"] = ours.last / ours.first;
    state.counters["baseline"] = floor.last / floor.first;
    state.counters["ratio"] = (ours.last / ours.first) / (floor.last / floor.first);
}

template<QObject *(*make)()> double heldBytes()
{
    constexpr size_t kCount = 1000;
    std::vector<QObject *> blocks;
    blocks.reserve(kCount);
    HeapCount held;
    for (size_t i = 0; i < kCount; ++i)
        blocks.push_back(make());
    const double bytes = double(held.bytes()) / kCount;
    for (QObject *block : blocks)
        delete block;
    return bytes;
}

void heap(benchmark::State &state)
{
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        ours = heldBytes<newAlarmDelay>();
        baseline = heldBytes<newFloor>();
    }
    state.counters["ours"] = ours;
    state.counters["baseline"] = baseline;
    state.counters["ratio"] = ours / baseline;
}

} // namespace

BENCHMARK(creation<newAlarmDelay, newFloor>)->Name("create")->UseManualTime()->Repetitions(15);
BENCHMARK(creation<newAlarmDelay, newFloorByName>)
        ->Name("create, both by newInstance")
        ->UseManualTime()
        ->Repetitions(15);
BENCHMARK(creation<constructAlarmDelay, newFloor>)
        ->Name("create, constructor alone")
        ->UseManualTime()
        ->Repetitions(15);
BENCHMARK(creation<newFloorByName, newFloor>)
        ->Name("create, Qt's lookup")
        ->UseManualTime()
        ->Repetitions(15);
BENCHMARK(population)
        ->Name("population")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9);
BENCHMARK(heap)->Name("heap")->Iterations(1)->Repetitions(3);

#include "blockbench.moc"
