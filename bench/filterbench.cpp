// Reading and writing the filter settings text, against Qt's JSON classes alone on the same
// text: the reader against parsing it, the writer against serialising a ready document.
#include "filtersettings.h"
#include "paired.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kRound = 100;

// The reader against QJsonDocument::fromJson(text.toUtf8()) of the same texts, in turn.
void readTexts(benchmark::State &state, const QStringList &texts)
{
    QCheckBox confirm;
    QCheckBox ret;
    runPaired(
            state,
            [&] {
                return timed([&] {
                    for (int i = 0; i < kRound; ++i)
                        readFilterSettings(texts.at(i % texts.size()), &confirm, &ret);
                });
            },
            [&] {
                return timed([&] {
                    for (int i = 0; i < kRound; ++i) {
                        QJsonDocument document
                                = QJsonDocument::fromJson(texts.at(i % texts.size()).toUtf8());
                        benchmark::DoNotOptimize(document);
                    }
                });
            },
            kRound,
            kRound);
}

void readCanonical(benchmark::State &state)
{
    readTexts(state,
              {writeFilterSettings(false, false),
               writeFilterSettings(true, false),
               writeFilterSettings(false, true),
               writeFilterSettings(true, true)});
}

void readOther(benchmark::State &state)
{
    // What a host or a person may have stored: the same members, spaced or in another order.
    readTexts(state,
              {QStringLiteral("{\"filter_return\":0,\"filter_confirm\":1}"),
               QStringLiteral("{ \"filter_confirm\": 1, \"filter_return\": 1 }"),
               QStringLiteral("{\"filter_confirm\":1}"),
               QStringLiteral("{\"filter_confirm\":1,\"filter_return\":0,\"x\":2}")});
}

void write(benchmark::State &state)
{
    const QJsonDocument ready(QJsonObject{{QStringLiteral("filter_confirm"), 1},
                                          {QStringLiteral("filter_return"), 0}});
    runPaired(
            state,
            [&] {
                return timed([&] {
                    for (int i = 0; i < kRound; ++i) {
                        QString text = writeFilterSettings(i & 1, i & 2);
                        benchmark::DoNotOptimize(text);
                    }
                });
            },
            [&] {
                return timed([&] {
                    for (int i = 0; i < kRound; ++i) {
                        QString text = QString::fromUtf8(ready.toJson(QJsonDocument::Compact));
                        benchmark::DoNotOptimize(text);
                    }
                });
            },
            kRound,
            kRound);
}

} // namespace

BENCHMARK(readCanonical)->Name("readFilterSettings")->UseManualTime()->Repetitions(15);
BENCHMARK(readOther)->Name("readFilterSettings, other texts")->UseManualTime()->Repetitions(15);
BENCHMARK(write)->Name("writeFilterSettings")->UseManualTime()->Repetitions(15);
