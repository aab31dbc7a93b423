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

// 100,000 blocks made one after another, timed a thousand at a time: the last thousand,
// made while 99,000 others are alive, against the first.
template<QObject *(*make)()> void population(benchmark::State &state)
{
    constexpr size_t kChunk = 1000;
    constexpr size_t kBlocks = 100000;
    std::vector<QObject *> blocks;
    blocks.reserve(kBlocks);
    double first = 0;
    double last = 0;
    for (auto _ : state) {
        double round = 0;
        for (size_t made = 0; made < kBlocks; made += kChunk) {
            const double seconds = timed([&] {
                for (size_t i = 0; i < kChunk; ++i)
                    blocks.push_back(make());
            });
            round += seconds;
            if (made == 0)
                first += seconds;
            if (made + kChunk == kBlocks)
                last += seconds;
        }
        state.SetIterationTime(round);
        for (QObject *block : blocks)
            delete block;
        blocks.clear();
    }
    const double rounds = double(state.iterations());
    state.counters["ours"] = last / rounds / kChunk;
    state.counters["baseline"] = first / rounds / kChunk;
    state.counters["ratio"] = last / first;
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
BENCHMARK(population<newAlarmDelay>)
        ->Name("population")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9);
BENCHMARK(population<newFloor>)
        ->Name("population, floor")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9);
BENCHMARK(heap)->Name("heap")->Iterations(1)->Repetitions(3);

#include "blockbench.moc"
