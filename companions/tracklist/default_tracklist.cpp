/*
 * Joins the data folder and the tracklist's file name.
 */
#include "default_tracklist.h"

#include "data_folder.h"

std::wstring DefaultTracklistPlace() { return DataFolderPlace() + L"\\" + kTracklistFileName; }

std::wstring DefaultTracklistPath()
{
    const std::wstring folder = DataFolderPath();
    // Joining to an empty folder would give \tracklist.csv, a path at the drive's root.
    if (folder.empty()) {
        return {};
    }
    return folder + L"\\" + kTracklistFileName;
}
