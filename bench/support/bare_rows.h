#pragma once
// The baseline of the forms' benchmarks: walking an open query from its first row to its
// end, reading each row's NAME as a group or a form would show it.

#include "storage/query/zquery.h"

#include <benchmark/benchmark.h>

namespace zentra::bench {

// How many rows the walk saw.
inline int WalkNames(TZQuery& rows)
{
    int seen = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        benchmark::DoNotOptimize(rows.FieldByName(QStringLiteral("NAME")).asString());
        ++seen;
    }
    return seen;
}

}  // namespace zentra::bench
