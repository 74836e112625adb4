#pragma once

#include <QString>

#include <optional>

// What the target of a user action names, the same for the actions page, which refuses
// a target that names nothing, and for the assistant, which opens it.
class RQActionTarget
{
public:
    // What a web address target is. Blanks at its ends do not count.
    enum class WebForm {
        // Neither of the two below: another scheme, or text that is no address.
        None,
        // An http or https address with a host and no user part
        // ("https://example.com/docs").
        HttpAddress,
        // A host name without a scheme or a user part, with or without a path
        // ("www.example.com", "example.com/docs", "münchen.berlin").
        HostName,
    };
    static WebForm webForm(const QString& target);

    // The path of the item that a file or folder target names. A file URL, its scheme in
    // any case, gives the path after "file:", "file://" or "file://localhost"; one of
    // another host, or whose path does not start at the root, gives an empty text. Any
    // other text is the path itself. The path is taken as it stands when that item
    // exists; else, when it holds escapes and the item without them exists, that one. A
    // file URL typed by hand holds escapes, while the page stores a chosen item's name as
    // it is, "%" included.
    static QString filePath(const QString& target);
    // The existing file or folder that a typed target names, as a clean absolute path:
    // an absolute path, a path below the home folder written "~/..." ("~" alone is the
    // home folder), or a file URL (read as filePath() reads it). Nothing for any other
    // text, a relative path among them, or when the item does not exist.
    static std::optional<QString> fileItemPath(const QString& target);
};
