#ifndef REPORT_H
#define REPORT_H

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

// The figures go out as a plain table, one figure a line, with the goal it is
// read against beside it. Nothing here judges a figure: that is for a person
// who knows what else the machine was doing.
namespace Report {

inline void section(const char *title)
{
    std::printf("\n%s\n", title);
    std::fflush(stdout);
}

// A line that says what the figures below it have in common.
inline void note(const QString &text)
{
    std::printf("  %s\n", qPrintable(text));
    std::fflush(stdout);
}

inline void figure(const QString &what, const QString &value, const QString &goal = {})
{
    if (goal.isEmpty())
        std::printf("  %-50s %16s\n", qPrintable(what), qPrintable(value));
    else
        std::printf("  %-50s %16s   %s\n", qPrintable(what), qPrintable(value), qPrintable(goal));
    std::fflush(stdout);
}

inline QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

inline double minimum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

} // namespace Report

#endif
