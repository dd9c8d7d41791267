// The peak resident size of LoadModel in a fresh process: the process's own size before the first
// import, its peak after each import, and what it still holds once the model is gone (so memory kept
// between imports can be seen to stay bounded). Each import's time is shown too: a first import in a
// fresh process pays for every page it touches, which repeated imports in a benchmark do not.
// Arguments: an FBX file, then optionally how many times to import it (default 1).
#include "VelaFBXImporter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/resource.h>

namespace
{
    // Peak resident size so far, in kilobytes.
    long PeakKilobytes()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    // Resident size now, in kilobytes.
    long CurrentKilobytes()
    {
        long pages = 0, resident = 0;
        if (FILE* file = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(file);
        }
        return resident * 4;
    }
}

int main(int aCount, char** someArguments)
{
    if (aCount < 2)
    {
        std::fprintf(stderr, "usage: %s FILE.fbx [IMPORTS]\n", someArguments[0]);
        return 2;
    }
    const std::string path = someArguments[1];
    const int imports = aCount > 2 ? std::max(1, std::atoi(someArguments[2])) : 1;
    VelaFBX::InitImporter();
    std::printf("before: resident %ld KB, peak %ld KB\n", CurrentKilobytes(), PeakKilobytes());
    for (int i = 0; i < imports; ++i)
    {
        try
        {
            VelaFBX::ImportedModel model;
            const auto start = std::chrono::steady_clock::now();
            const bool loaded = VelaFBX::LoadModel(path, model, false, true);
            const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (!loaded)
            {
                std::fprintf(stderr, "%s\n", VelaFBX::GetLastError().c_str());
                return 1;
            }
            size_t bytes = 0;
            for (const VelaFBX::ImportedMesh& mesh : model.meshes)
                bytes += mesh.vertices.size() * sizeof(VelaFBX::Vertex) + mesh.indices.size() * sizeof(uint32_t);
            std::printf("import %d: model %zu KB, resident %ld KB, peak %ld KB, %.2f ms\n", i + 1, bytes / 1024, CurrentKilobytes(), PeakKilobytes(),
                        milliseconds);
        }
        catch (const std::exception& aError)
        {
            std::fprintf(stderr, "%s\n", aError.what());
            return 1;
        }
        std::printf("after import %d: resident %ld KB\n", i + 1, CurrentKilobytes());
    }
    VelaFBX::UninitImporter();
    std::printf("uninitialised: resident %ld KB\n", CurrentKilobytes());
    return 0;
}
