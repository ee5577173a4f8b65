#include "TimeStampRules.h"

#include <algorithm>
#include <cmath>

TTimeStamp SplitTimeStamp(int msec, int days)
{
    TTimeStamp t;
    t.Days = days == 0 ? 1 : days;
    // A stamp beyond one day keeps its day field; the clock shows the time of day.
    t.Msec = msec;
    const int ofDay = ((msec % MsecPerDay) + MsecPerDay) % MsecPerDay;
    t.Hour = ofDay / 3600000;
    t.Minute = ofDay / 60000 % 60;
    t.Second = ofDay / 1000 % 60;
    t.Millisecond = ofDay % 1000;
    return t;
}

TTimeStamp ComposeTimeStamp(int days, int hour, int minute, double seconds)
{
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    seconds = std::clamp(seconds, 0.0, 59.999);
    const double whole = std::floor(seconds);
    const int ms = std::min(999, int(std::lround((seconds - whole) * 1000.0)));
    const int msec = ((hour * 60 + minute) * 60 + int(whole)) * 1000 + ms;
    TTimeStamp t = SplitTimeStamp(msec, days);
    t.Days = days;  // the day field as typed, 0 included
    return t;
}

double SecondsField(const TTimeStamp& stamp)
{
    return stamp.Second + stamp.Millisecond / 1000.0;
}
