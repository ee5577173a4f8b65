#pragma once
// The time stamp of an image (a day count and the milliseconds of the day) split into its clock
// fields and put together again.

struct TTimeStamp {
    int Days = 1;
    int Msec = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

constexpr int MsecPerDay = 24 * 60 * 60 * 1000;

// The stamp of the stored values split into clock fields; day 0 becomes day 1 (the first valid day).
TTimeStamp SplitTimeStamp(int msec, int days);
// The milliseconds of the time of day (hour 0..23, minute 0..59, seconds 0..59.999 with its fraction
// rounded to whole milliseconds, at most 999); the day as given (also 0); the clock fields shown again.
TTimeStamp ComposeTimeStamp(int days, int hour, int minute, double seconds);
// The seconds field's value: seconds plus milliseconds / 1000.
double SecondsField(const TTimeStamp& stamp);
