#pragma once

#include <QString>

// One entry of a language picker: the stored value and its display.
struct RQLanguageModel
{
    QString id;
    QString name;
    QString subname;
    bool operator==(const RQLanguageModel&) const = default;
};
