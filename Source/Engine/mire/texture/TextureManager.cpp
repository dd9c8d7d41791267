/*
 * Loads textures from asset paths into a cache keyed by path plus sRGB mode, and hands out stable
 * Texture pointers that later loads update in place. GetTexture wraps LoadTextureInternal, which
 * resolves the path, decodes outside the lock through DecodeFile and then stores the result under
 * myMutex. When loading fails, GetTexture caches a placeholder that shows the checkerboard Init
 * creates. A file-watch callback registered on a key's first load reloads that key through
 * OnFileChanged. Non-DDS files are decoded only on the render thread, so a request from another
 * thread leaves a placeholder flagged to retry there.
 */
#include "mire/texture/TextureManager.h"

#include "mire/graphics/GraphicsServices.h"
#include "mire/loaders/DdsLoader.h"
#include "mire/loaders/PngLoader.h"
#include "mire/loaders/StbImageLoader.h"
#include "mire/loaders/TgaLoader.h"
#include "mire/settings/Settings.h"
#include "mire/texture/TextureUpload.h"

#include <cstdio>
#include <filesystem>

namespace Vela
{
    namespace
    {
        // The missing-texture checkerboard is CHECKER_SIZE pixels square, and its cells are single
        // pixels.
        constexpr uint32_t CHECKER_SIZE = 16;
        constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;
        constexpr uint32_t OPAQUE_MAGENTA = 0xFFFF00FFu;
        constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFFu;
        constexpr uint32_t FLAT_NORMAL = 0xFFFF8080u; // bytes 128, 128, 255, 255
        // Size given to placeholders and to the white default texture in place of a measured one.
        const Vector2<float> PLACEHOLDER_NORMALIZED_SIZE = { 0.3f, 0.3f };
        constexpr uint32_t PLACEHOLDER_SIZE = 512;

        // Case-sensitive: "rock.tga" matches because the text after the last dot is "tga", while
        // "rock.TGA" and "rock.tga.bak" do not.
        bool HasTargaExtension(const std::string& aFile)
        {
            const size_t dot = aFile.find_last_of('.');
            return dot != std::string::npos && aFile.compare(dot + 1, std::string::npos, "tga") == 0;
        }
    }

    // Mixes each byte of the key into a 64-bit value by xor and then multiply; where size_t is 32
    // bits, the result is truncated.
    size_t TextureManager::KeyHash::operator()(const std::string& aKey) const
    {
        uint64_t hash = 14695981039346656037ull;
        for (const char character : aKey)
        {
            hash ^= uint8_t(character);
            hash *= 1099511628211ull;
        }
        return size_t(hash);
    }

    // Registers itself as the manager GraphicsServices hands out; the destructor undoes this only
    // while it is still the registered one, so a newer manager is left in place.
    TextureManager::TextureManager() { GraphicsServices::SetTextureManager(this); }

    TextureManager::~TextureManager()
    {
        if (GraphicsServices::GetTextureManager() == this)
            GraphicsServices::SetTextureManager(nullptr);
    }

    // The key is the path with a suffix per forced mode, so "a.png" loaded as ForceSrgb
    // ("a.png#SRGB") and as AsStored ("a.png") are separate cache entries. A null path gives the
    // same key as an empty one.
    std::string TextureManager::MakeKey(const char* aPath, TextureSrgbMode aMode)
    {
        std::string key = aPath ? aPath : "";
        if (aMode == TextureSrgbMode::ForceSrgb)
            key += "#SRGB";
        else if (aMode == TextureSrgbMode::IgnoreSrgb)
            key += "#NO_SRGB";
        return key;
    }

    // Loads copy the registration out under the lock and call it outside the lock, so replacing it
    // here affects only textures whose first load comes afterwards.
    void TextureManager::SetFileWatchRegistration(FileWatchRegistration aRegistration)
    {
        std::lock_guard lock(myMutex);
        myFileWatchRegistration = std::move(aRegistration);
    }

    // Creates the checkerboard, the white default and the flat normal textures; without a device
    // it changes nothing and returns false. The views are created before the lock is taken, and
    // all three are stored even when one creation fails, in which case false is returned.
    bool TextureManager::Init()
    {
        Gfx::Device* device = GraphicsServices::GetDevice();
        if (!device)
            return false;

        uint32_t checker[CHECKER_SIZE * CHECKER_SIZE];
        // Cells alternate per pixel: (0,0) and (1,1) are black, while (0,1) and (1,0) are magenta.
        for (uint32_t row = 0; row < CHECKER_SIZE; ++row)
            for (uint32_t column = 0; column < CHECKER_SIZE; ++column)
                checker[row * CHECKER_SIZE + column] = (row + column) % 2 == 0 ? OPAQUE_BLACK : OPAQUE_MAGENTA;
        const uint32_t white[16] = { OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE,
                                     OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE,
                                     OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE, OPAQUE_WHITE };
        uint32_t normal[16];
        std::fill(std::begin(normal), std::end(normal), FLAT_NORMAL);

        auto missing = CreateSolidTexture(*device, CHECKER_SIZE, CHECKER_SIZE, checker);
        auto defaultView = CreateSolidTexture(*device, 4, 4, white);
        auto normalView = CreateSolidTexture(*device, 4, 4, normal);

        std::lock_guard lock(myMutex);
        myMissingTextureView = missing;
        myDefaultTexture = std::make_unique<Texture>();
        myDefaultTexture->myShaderResourceView = defaultView;
        myDefaultTexture->myName = "WhiteSquare";
        myDefaultTexture->myNormalizedSize = PLACEHOLDER_NORMALIZED_SIZE;
        myDefaultTexture->myWidth = PLACEHOLDER_SIZE;
        myDefaultTexture->myHeight = PLACEHOLDER_SIZE;
        myDefaultNormalView = normalView;
        // Placeholders handed out before the checkerboard existed show it from now on.
        for (auto& [key, texture] : myCache)
        {
            if (texture->myIsPlaceholder && !texture->myShaderResourceView)
                texture->myShaderResourceView = myMissingTextureView;
        }
        return missing && defaultView && normalView;
    }

    // The caller must hold myMutex. Each Texture lives in its own heap allocation, so the returned
    // pointer is not moved when the map rehashes.
    Texture* TextureManager::FindLocked(const std::string& aKey) const
    {
        const auto found = myCache.find(aKey);
        return found != myCache.end() ? found->second.get() : nullptr;
    }

    // Tries DDS first on any thread, then PNG, then the formats IsOtherImageFile accepts, then
    // .tga; the last three run only on the render thread. An empty view means failure, and
    // aNeedsRenderThread tells the caller the file was left undecoded because this is not the
    // render thread.
    Gfx::Ref<Gfx::ShaderResourceView> TextureManager::DecodeFile(const std::string& aFile, TextureSrgbMode aMode, bool& aNeedsRenderThread)
    {
        aNeedsRenderThread = false;
        Gfx::Device* device = GraphicsServices::GetDevice();
        if (!device)
            return {};

        DdsImage dds;
        std::string ddsError;
        // A failed DDS load leaves its reason in ddsError for the message at the end.
        if (LoadDdsFromFile(aFile, aMode, dds, ddsError))
            return CreateTextureFromDds(*device, dds);

        // Everything else is decoded on the render thread only.
        if (!device->IsRenderThread())
        {
            aNeedsRenderThread = true;
            return {};
        }
        Gfx::DeviceContext* context = GraphicsServices::GetContext();
        // Without a context, the PNG and other-image branches are skipped, so such a file falls
        // through to the message at the end.
        if (context && !HasTargaExtension(aFile) && IsPngFile(aFile))
        {
            RgbaImage png;
            std::string pngError;
            if (LoadPngImage(aFile, aMode, png, pngError))
                return CreateTextureFromRgba(*device, *context, png);
            printf("Texture %s: %s\n", aFile.c_str(), pngError.c_str());
            return {};
        }
        if (context && !HasTargaExtension(aFile) && IsOtherImageFile(aFile))
        {
            RgbaImage picture;
            std::string pictureError;
            if (LoadOtherImage(aFile, aMode, picture, pictureError))
                return CreateTextureFromRgba(*device, *context, picture);
            printf("Texture %s: %s\n", aFile.c_str(), pictureError.c_str());
            return {};
        }
        // A .tga that fails to load returns without a message.
        if (HasTargaExtension(aFile))
        {
            const std::wstring widePath = std::filesystem::path(aFile).wstring();
            if (const auto targa = LoadTargaImage(widePath.c_str()))
                return CreateTextureFromTarga(*device, *targa);
            return {};
        }
        // A file that starts like a DDS file gets the DDS loader's reason.
        const bool looksLikeDds = ddsError.find("magic") == std::string::npos;
        printf("Texture %s: %s\n", aFile.c_str(),
               looksLikeDds ? ddsError.c_str() : "not a DDS, PNG, JPEG, BMP, GIF or .tga file");
        return {};
    }

    Texture* TextureManager::LoadTexture(const char* aPath, TextureSrgbMode aMode, bool aForceReload)
    {
        bool needsRenderThread = false;
        return LoadTextureInternal(aPath, aMode, aForceReload, needsRenderThread);
    }

    // Returns the cached texture or a freshly decoded one, or nullptr when the path does not
    // resolve or decoding fails; it never creates a placeholder. A cached entry is decoded again
    // only with aForceReload, or when it was flagged to retry and this call runs on the render
    // thread.
    Texture* TextureManager::LoadTextureInternal(const char* aPath, TextureSrgbMode aMode, bool aForceReload, bool& aNeedsRenderThread)
    {
        const std::string key = MakeKey(aPath, aMode);
        const std::string path = aPath ? aPath : "";
        bool hadEntry = false;
        {
            std::lock_guard lock(myMutex);
            if (Texture* cached = FindLocked(key))
            {
                hadEntry = true;
                Gfx::Device* device = GraphicsServices::GetDevice();
                const bool retryNow = cached->myRetryOnRenderThread && device && device->IsRenderThread();
                if (!aForceReload && !retryNow)
                    return cached;
                // The retry flag is cleared before decoding, so a failed retry is not attempted
                // again by later calls.
                cached->myRetryOnRenderThread = false;
            }
        }

        // An empty result means the file was not found; GetTexture turns that into a placeholder.
        const std::string file = Settings::ResolveAssetPath(path);
        if (file.empty())
            return nullptr;

        FileWatchRegistration registration;
        // Only the first load of a key registers a watch, so forced reloads and retries do not
        // register the same file twice.
        if (!hadEntry)
        {
            std::lock_guard lock(myMutex);
            registration = myFileWatchRegistration;
        }
        if (registration)
            registration(file, [this, key](const std::string&) { OnFileChanged(key); });

        // Decoding runs without the lock, so other threads can use the cache meanwhile.
        Gfx::Ref<Gfx::ShaderResourceView> view = DecodeFile(file, aMode, aNeedsRenderThread);
        if (!view)
            return nullptr;

        Gfx::Resource* resource = nullptr;
        // The resource is released right after its description is read, so no reference to it is
        // kept here.
        view->GetResource(&resource);
        Gfx::Texture2DDesc description;
        if (resource)
        {
            static_cast<Gfx::Texture2D*>(resource)->GetDesc(&description);
            resource->Release();
        }
        const float renderHeight = GraphicsServices::GetRenderHeight();

        std::lock_guard lock(myMutex);
        Texture* texture = FindLocked(key);
        // Another thread may have loaded the same key meanwhile: the first real texture stays.
        if (texture && !aForceReload && !texture->myIsPlaceholder)
            return texture;
        // A placeholder or a force-reloaded entry is updated in place, so pointers that callers
        // already hold show the new view.
        if (!texture)
            texture = myCache.emplace(key, std::make_unique<Texture>()).first->second.get();
        texture->myName = file;
        texture->myPath = path;
        texture->myShaderResourceView = std::move(view);
        texture->myMode = aMode;
        // Size relative to the render height: a 1024 x 512 image at a render height of 1080 gives
        // about 0.948 x 0.474.
        texture->myNormalizedSize = { float(description.width) / renderHeight, float(description.height) / renderHeight };
        texture->myWidth = description.width;
        texture->myHeight = description.height;
        texture->myIsPlaceholder = false;
        texture->myRetryOnRenderThread = false;
        return texture;
    }

    // Never returns nullptr. When loading fails, it returns the existing entry for the key or adds
    // a placeholder, so callers can draw the result without checking it.
    Texture* TextureManager::GetTexture(const char* aPath, TextureSrgbMode aMode, bool aForceReload)
    {
        bool needsRenderThread = false;
        if (Texture* texture = LoadTextureInternal(aPath, aMode, aForceReload, needsRenderThread))
            return texture;

        const std::string key = MakeKey(aPath, aMode);
        std::lock_guard lock(myMutex);
        // A failed reload (a file caught mid-save) keeps the object callers hold and its old content.
        if (Texture* existing = FindLocked(key))
            return existing;
        // Said once, as the placeholder is made: later requests get it from the cache. Probes for optional
        // textures go through LoadTexture and say nothing.
        if (aPath && *aPath && Settings::ResolveAssetPath(aPath).empty())
            printf("Texture not found (a placeholder is drawn): %s\n", aPath);
        auto placeholder = std::make_unique<Texture>();
        placeholder->myName = aPath ? aPath : "";
        placeholder->myPath = placeholder->myName;
        placeholder->myMode = aMode;
        // Before Init this view is empty; Init later gives such placeholders the checkerboard.
        placeholder->myShaderResourceView = myMissingTextureView;
        placeholder->myIsPlaceholder = true;
        // A placeholder made off the render thread for a file that must be decoded there is
        // retried by the next request for it made on the render thread.
        placeholder->myRetryOnRenderThread = needsRenderThread;
        placeholder->myNormalizedSize = PLACEHOLDER_NORMALIZED_SIZE;
        placeholder->myWidth = PLACEHOLDER_SIZE;
        placeholder->myHeight = PLACEHOLDER_SIZE;
        return myCache.emplace(key, std::move(placeholder)).first->second.get();
    }

    // Reads the path and mode under the lock and then reloads without it, because GetTexture takes
    // myMutex itself. A key no longer in the cache is ignored.
    void TextureManager::OnFileChanged(const std::string& aKey)
    {
        std::string path;
        TextureSrgbMode mode = TextureSrgbMode::AsStored;
        {
            std::lock_guard lock(myMutex);
            const Texture* texture = FindLocked(aKey);
            if (!texture)
                return;
            path = texture->myPath;
            mode = texture->myMode;
        }
        GetTexture(path.c_str(), mode, true);
    }
}
