#pragma once
// An asset catalog in a fresh folder, mounted as "res:" for the object's
// life, holding the given files of its Localization folder. The service is
// dropped on both ends, so each test loads its own files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include "managed/Localization/LocalizationService.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

class ScopedLocalizationCatalog
{
public:
    using File = std::pair<std::string, std::string>; // name in Localization/, text

    explicit ScopedLocalizationCatalog(std::initializer_list<File> files)
    {
        char pattern[] = "/tmp/quarn-localization-service-XXXXXX";
        if (mkdtemp(pattern))
            m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/Localization");
        for (const File& file : files)
            Write(file.first, file.second);
        m_Handler = new AssetCatalogFileSystemHandler("res:", m_Root.c_str());
        GetFileSystem()->MountHandler(m_Handler);
        QuarnLocalization::DestroyLocalizationService();
    }
    ~ScopedLocalizationCatalog()
    {
        QuarnLocalization::DestroyLocalizationService();
        GetFileSystem()->UnmountHandler(m_Handler);
        delete m_Handler;
        std::filesystem::remove_all(m_Root);
    }
    ScopedLocalizationCatalog(const ScopedLocalizationCatalog&) = delete;
    ScopedLocalizationCatalog& operator=(const ScopedLocalizationCatalog&) = delete;

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_Root + "/Localization/" + name) << text;
    }

private:
    std::string m_Root;
    AssetCatalogFileSystemHandler* m_Handler = nullptr;
};
