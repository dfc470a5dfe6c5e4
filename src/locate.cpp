/*
 * Builds the archive's candidate paths and takes the first readable one. For name "a.velk" and
 * folders {"", "/opt"}, the candidates are {"a.velk", "/opt/a.velk"}; empty folders are skipped,
 * so no "/a.velk" is tried.
 */
#include "locate.h"

std::vector<std::string> archiveCandidates(const std::string& name,
                                           const std::vector<std::string>& folders) {
    std::vector<std::string> candidates = {name};
    for (const std::string& folder : folders)
        if (!folder.empty()) candidates.push_back(folder + "/" + name);
    return candidates;
}

std::string firstReadable(const std::vector<std::string>& candidates, const std::string& name) {
    for (const std::string& path : candidates)
        if (isReadableFile(path)) return path;
    return name;
}

std::string locateArchive(const std::string& name) {
    return firstReadable(archiveCandidates(name, dataFolders()), name);
}
