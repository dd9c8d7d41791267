/*
 * Loads, caches and hands out models and animation clips imported from FBX files through one
 * process-wide factory. A model request first looks in a cache keyed by the requested path. On a
 * miss, the path is resolved and a file watcher is registered once per path. The header is then
 * checked, the importer runs, bone and mesh limits are enforced and GPU buffers are made per mesh,
 * and the result is inserted so that the first cached copy wins. Clips are cached per resolved
 * path and model address, with a weak reference guarding against a reused address, and a changed
 * file drops its model together with the clips tied to it. myCacheMutex guards all three caches,
 * while ourInstanceMutex serialises creating and destroying the instance and replacing the
 * services.
 */
#include "mire/model/ModelFactory.h"

#include "mire/core/Assert.h"
#include "mire/model/FbxFileCheck.h"
#include "mire/model/ModelImport.h"
#include "mire/model/ModelPrimitives.h"
#include "mire/settings/Settings.h"

#include "VelaFBXImporter.h"

#include <atomic>
#include <cfloat>
#include <cstdio>
#include <exception>

namespace Vela
{
    namespace
    {
        // Set by the constructor and cleared by the destructor; watcher callbacks read it to reach
        // a live factory, or none.
        std::atomic<ModelFactory*> ourInstance{ nullptr };
        std::mutex ourInstanceMutex;

        // The services the next constructed factory copies. They start as the engine defaults, and
        // SetServices replaces them, so SetServices affects only instances created after it.
        ModelFactoryServices& NextServices()
        {
            static ModelFactoryServices services = GetEngineModelFactoryServices();
            return services;
        }

        // The requested starting bucket count of each cache, used together with a maximum load
        // factor of 1.
        constexpr size_t INITIAL_BUCKETS = 8;
    }

    // Double-checked creation: the acquire load without the lock serves the common case, and the
    // second load under the mutex stops two racing threads from each constructing a factory.
    ModelFactory& ModelFactory::GetInstance()
    {
        if (ModelFactory* existing = ourInstance.load(std::memory_order_acquire))
        {
            return *existing;
        }
        std::lock_guard lock(ourInstanceMutex);
        if (ModelFactory* existing = ourInstance.load(std::memory_order_acquire))
        {
            return *existing;
        }
        // The constructor publishes itself.
        return *new ModelFactory();
    }

    void ModelFactory::DestroyInstance()
    {
        std::lock_guard lock(ourInstanceMutex);
        // The destructor resets ourInstance to null, so a second call deletes a null pointer,
        // which does nothing.
        delete ourInstance.load(std::memory_order_acquire);
    }

    void ModelFactory::SetServices(ModelFactoryServices someServices)
    {
        std::lock_guard lock(ourInstanceMutex);
        NextServices() = std::move(someServices);
    }

    ModelFactory::ModelFactory()
        : myServices(NextServices())
        , myWatchedPaths(INITIAL_BUCKETS)
        , myModels(INITIAL_BUCKETS)
        , myAnimations(INITIAL_BUCKETS)
    {
        myWatchedPaths.max_load_factor(1.0f);
        myModels.max_load_factor(1.0f);
        myAnimations.max_load_factor(1.0f);
        VelaFBX::InitImporter();
        // A failed cube skips the plane; neither failure stops construction.
        if (CreateCubeModel())
        {
            CreatePlaneModel();
        }
        // Stored last, with release order, so a thread that loads the pointer with acquire sees
        // the caches and primitives already built.
        ourInstance.store(this, std::memory_order_release);
    }

    ModelFactory::~ModelFactory()
    {
        ModelFactory* self = this;
        // Clears the pointer only while it still names this object, leaving any other published
        // instance in place.
        ourInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
        VelaFBX::UninitImporter();
    }

    // On a hit the shared model is returned. The lock is released before LoadModel, so a slow
    // import blocks no lookups, but two threads may load the same path at once.
    std::shared_ptr<Model> ModelFactory::GetModel(const std::string& aPath)
    {
        {
            std::lock_guard lock(myCacheMutex);
            const auto found = myModels.find(aPath);
            if (found != myModels.end())
            {
                return found->second;
            }
        }
        return LoadModel(aPath);
    }

    std::shared_ptr<Model> ModelFactory::InsertModel(const std::string& aPath, std::shared_ptr<Model> aModel)
    {
        std::lock_guard lock(myCacheMutex);
        // Another thread may have loaded the same path meanwhile: the first one cached wins.
        return myModels.try_emplace(aPath, std::move(aModel)).first->second;
    }

    std::shared_ptr<Model> ModelFactory::LoadModel(const std::string& aPath)
    {
        // An empty resolved path returns an empty pointer before any watcher or cache entry is
        // made.
        const std::string resolved = Settings::ResolveAssetPath(aPath);
        if (resolved.empty())
        {
            return {};
        }

        bool firstRequest = false;
        {
            std::lock_guard lock(myCacheMutex);
            // insert reports whether aPath is new; the set is never pruned, so each path gets at
            // most one watcher across failed loads and reloads.
            firstRequest = myWatchedPaths.insert(aPath).second;
        }
        if (firstRequest && myServices.myWatchFile)
        {
            // Looked up at call time: the watcher may outlive this factory.
            myServices.myWatchFile(resolved, [aPath]() {
                if (ModelFactory* factory = ourInstance.load(std::memory_order_acquire))
                {
                    // The callback captured the requested path, which is the key of myModels, not
                    // the resolved one.
                    factory->OnModelFileChanged(aPath);
                }
            });
        }

        VelaFBX::ImportedModel imported;
        // The header check runs before the importer, so a non-FBX or truncated file is logged with
        // its own reason.
        if (std::string reason; !CheckFbxHeader(resolved, reason))
        {
            printf("[ModelFactory] Could not load model %s: %s\n", resolved.c_str(), reason.c_str());
            return {};
        }
        try
        {
            // Importer failures arrive either as a false return, with the reason from
            // GetLastError, or as an exception; both end with an empty pointer and nothing cached.
            if (!VelaFBX::LoadModel(resolved, imported, false, true))
            {
                printf("[ModelFactory] Could not load model %s: %s\n", resolved.c_str(), VelaFBX::GetLastError().c_str());
                return {};
            }
        }
        catch (const std::exception& error)
        {
            printf("[ModelFactory] Could not load model %s: %s\n", resolved.c_str(), error.what());
            return {};
        }

        // Refused before anything is written: poses, skinning and texture slots have fixed sizes.
        VELA_ASSERT(MAX_ANIMATION_BONES >= imported.skeleton.bones.size() && "More joints in animation than defined in EngingeDefines.h");
        if (imported.skeleton.bones.size() > MAX_ANIMATION_BONES)
        {
            printf("[ModelFactory] Refused model %s: %zu bones, at most %u are supported\n", resolved.c_str(), imported.skeleton.bones.size(),
                   MAX_ANIMATION_BONES);
            return {};
        }
        // Each limit refuses the whole model and logs the count found against the maximum.
        if (imported.meshes.size() > MAX_MESHES_PER_MODEL)
        {
            printf("[ModelFactory] Refused model %s: %zu meshes, at most %u are supported\n", resolved.c_str(), imported.meshes.size(),
                   MAX_MESHES_PER_MODEL);
            return {};
        }

        Skeleton skeleton;
        // Built for every model, but attached below only when it has joints.
        impl::BuildSkeleton(imported.skeleton, skeleton);

        std::vector<MeshData> meshes;
        meshes.reserve(imported.meshes.size());
        for (const VelaFBX::ImportedMesh& importedMesh : imported.meshes)
        {
            // Each mesh gets its buffers before the next is converted; the first failure returns
            // at once and drops the meshes converted so far.
            MeshData mesh = impl::ConvertMesh(importedMesh, imported.materials);
            if (!CreateMeshBuffers(mesh))
            {
                printf("[ModelFactory] Could not create the buffers of mesh %s in %s\n", mesh.myName.c_str(), resolved.c_str());
                return {};
            }
            meshes.push_back(std::move(mesh));
        }

        auto model = std::make_shared<Model>();
        // A failing Init also returns empty, and nothing is cached.
        if (!model->Init(meshes, resolved))
        {
            return {};
        }
        if (skeleton.GetJointCount() > 0)
        {
            model->SetSkeleton(skeleton);
        }
        // The texture lookup roots every name under the asset roots: it takes the requested, root-relative path.
        LoadMaterialTextures(aPath, *model);
        // Returns whichever model is cached for aPath; if another thread inserted first, its copy
        // comes back and this one is dropped.
        return InsertModel(aPath, std::move(model));
    }

    // Without a device getter or a device, no buffers are made and false is returned. Counts,
    // stride and offset are set before creation and keep those values even when creation fails.
    bool ModelFactory::CreateMeshBuffers(MeshData& aMesh)
    {
        Gfx::Device* device = myServices.myGetDevice ? myServices.myGetDevice() : nullptr;
        if (!device)
        {
            return false;
        }
        aMesh.myVertexCount = static_cast<uint32_t>(aMesh.myVertices.size());
        aMesh.myIndexCount = static_cast<uint32_t>(aMesh.myIndices.size());
        aMesh.myStride = MODEL_VERTEX_STRIDE;
        aMesh.myOffset = 0;

        Gfx::BufferDesc vertexDesc;
        // Sizes are the element count times the element size in 32 bits.
        vertexDesc.byteWidth = aMesh.myVertexCount * MODEL_VERTEX_STRIDE;
        vertexDesc.usage = Gfx::Usage::IMMUTABLE;
        vertexDesc.bindFlags = Gfx::BIND_VERTEX_BUFFER;
        Gfx::SubresourceData vertexData;
        vertexData.sysMem = aMesh.myVertices.data();
        if (Gfx::Failed(device->CreateBuffer(&vertexDesc, &vertexData, aMesh.myVertexBuffer.ReleaseAndGetAddressOf())))
        {
            return false;
        }

        Gfx::BufferDesc indexDesc;
        // For example, 36 indices take 36 × 4 = 144 bytes.
        indexDesc.byteWidth = aMesh.myIndexCount * static_cast<uint32_t>(sizeof(uint32_t));
        indexDesc.usage = Gfx::Usage::IMMUTABLE;
        indexDesc.bindFlags = Gfx::BIND_INDEX_BUFFER;
        Gfx::SubresourceData indexData;
        indexData.sysMem = aMesh.myIndices.data();
        if (Gfx::Failed(device->CreateBuffer(&indexDesc, &indexData, aMesh.myIndexBuffer.ReleaseAndGetAddressOf())))
        {
            // The vertex buffer is reset so that a failed mesh holds neither buffer.
            aMesh.myVertexBuffer.Reset();
            return false;
        }
        return true;
    }

    ModelInstance ModelFactory::GetModelInstance(const std::string& aPath)
    {
        ModelInstance instance;
        // A path that cannot be loaded yields an instance that was never initialised.
        if (std::shared_ptr<Model> model = GetModel(aPath))
        {
            instance.Init(std::move(model));
        }
        return instance;
    }

    AnimatedModelInstance ModelFactory::GetAnimatedModelInstance(const std::string& aPath)
    {
        AnimatedModelInstance instance;
        std::shared_ptr<Model> model = GetModel(aPath);
        // A model without joints is still loaded and cached, but it gives an uninitialised
        // animated instance.
        if (model && model->GetSkeleton().GetJointCount() > 0)
        {
            instance.Init(std::move(model));
        }
        return instance;
    }

    AnimationPlayer ModelFactory::GetAnimationPlayer(const std::string& aClipPath, std::shared_ptr<Model> aModel)
    {
        AnimationPlayer player;
        // Clips are resolved here, so the clip cache is keyed by resolved path, whereas models are
        // keyed by the requested path.
        const std::string resolved = Settings::ResolveAssetPath(aClipPath);
        if (resolved.empty())
        {
            return player;
        }
        if (std::shared_ptr<Animation> animation = GetAnimation(resolved, std::move(aModel)))
        {
            player.SetAnimation(std::move(animation));
        }
        return player;
    }

    std::shared_ptr<Animation> ModelFactory::GetAnimation(const std::string& aResolvedPath, std::shared_ptr<Model> aModel)
    {
        // No model (its load failed): there is no skeleton to convert the clip against.
        if (!aModel)
        {
            return {};
        }
        // The model's address is part of the key, so the same clip converted against different
        // skeletons is cached once per model.
        const impl::AnimationKey key{ aResolvedPath, aModel.get() };
        {
            std::lock_guard lock(myCacheMutex);
            const auto found = myAnimations.find(key);
            // The weak reference must lock to this very model: an entry left by a destroyed model
            // whose address was reused does not match.
            if (found != myAnimations.end() && found->second.myModel.lock() == aModel)
            {
                return found->second.myAnimation;
            }
        }

        VelaFBX::ImportedAnimation imported;
        if (std::string reason; !CheckFbxHeader(aResolvedPath, reason))
        {
            printf("[ModelFactory] Could not load animation %s: %s\n", aResolvedPath.c_str(), reason.c_str());
            return {};
        }
        try
        {
            if (!VelaFBX::LoadAnimation(aResolvedPath, imported))
            {
                printf("[ModelFactory] Could not load animation %s: %s\n", aResolvedPath.c_str(), VelaFBX::GetLastError().c_str());
                return {};
            }
        }
        catch (const std::exception& error)
        {
            printf("[ModelFactory] Could not load animation %s: %s\n", aResolvedPath.c_str(), error.what());
            return {};
        }

        auto animation = std::make_shared<Animation>();
        // Converted outside the lock against this model's skeleton. Two threads may convert the
        // same clip, and the recheck below keeps the first one stored.
        impl::ConvertAnimation(imported, aModel->GetSkeleton(), *animation);

        std::lock_guard lock(myCacheMutex);
        // operator[] creates an empty entry when the key is new.
        impl::AnimationCacheEntry& entry = myAnimations[key];
        if (entry.myAnimation && entry.myModel.lock() == aModel)
        {
            return entry.myAnimation;
        }
        // Empty, or left by a model that is gone and whose address the given one now reuses.
        entry.myModel = aModel;
        entry.myAnimation = animation;
        return animation;
    }

    // Builds an axis-aligned box from the vertex positions. For example, x spanning -1 to 3 gives
    // centre 1 and half extent 2. The radius is the length of the half-extent vector, so it
    // reaches the box corners from the centre.
    MeshBounds ModelFactory::ComputeBoundingBox(const std::vector<ModelVertex>& someVertices)
    {
        Vector3<float> minimum{ FLT_MAX, FLT_MAX, FLT_MAX };
        Vector3<float> maximum{ -FLT_MAX, -FLT_MAX, -FLT_MAX };
        for (const ModelVertex& vertex : someVertices)
        {
            minimum.x = std::min(minimum.x, vertex.myPosition[0]);
            minimum.y = std::min(minimum.y, vertex.myPosition[1]);
            minimum.z = std::min(minimum.z, vertex.myPosition[2]);
            maximum.x = std::max(maximum.x, vertex.myPosition[0]);
            maximum.y = std::max(maximum.y, vertex.myPosition[1]);
            maximum.z = std::max(maximum.z, vertex.myPosition[2]);
        }
        MeshBounds bounds;
        if (someVertices.empty())
        {
            // Nothing to enclose: a point at the origin rather than infinite extents.
            return bounds;
        }
        bounds.myHalfExtents = (maximum - minimum) * 0.5f;
        bounds.myCentre = (maximum + minimum) * 0.5f;
        bounds.myRadius = bounds.myHalfExtents.Length();
        return bounds;
    }

    void ModelFactory::OnModelFileChanged(const std::string& aPath)
    {
        std::lock_guard lock(myCacheMutex);
        const auto found = myModels.find(aPath);
        if (found == myModels.end())
        {
            return;
        }
        // Only the address is kept, to match clip keys; holders of the shared model keep it alive.
        const Model* dropped = found->second.get();
        // The next GetModel for aPath loads the file again.
        myModels.erase(found);
        // The clips converted for the dropped model go with it (as do those of models already gone); a holder of the old
        // model that asks again gets its clip converted anew.
        std::erase_if(myAnimations, [dropped](const auto& anEntry) {
            return anEntry.first.myModel == dropped || anEntry.second.myModel.expired();
        });
    }

    size_t ModelFactory::GetCachedAnimationCount()
    {
        std::lock_guard lock(myCacheMutex);
        // Includes entries whose model is gone but that have not yet been swept by
        // OnModelFileChanged.
        return myAnimations.size();
    }

    // Primitives are cached under their bare name, not an asset path, and their textures are
    // looked up with an empty path. Bounds are computed only after the buffers succeed.
    bool ModelFactory::CreatePrimitiveModel(const char* aName, std::vector<ModelVertex> someVertices, std::vector<uint32_t> someIndices)
    {
        MeshData mesh;
        mesh.myName = aName;
        mesh.myVertices = std::move(someVertices);
        mesh.myIndices = std::move(someIndices);
        if (!CreateMeshBuffers(mesh))
        {
            printf("[ModelFactory] Could not create the buffers of the primitive %s\n", aName);
            return false;
        }
        mesh.myBounds = ComputeBoundingBox(mesh.myVertices);
        auto model = std::make_shared<Model>();
        model->AddMesh(mesh, aName);
        LoadMaterialTextures("", *model);
        // Cached under aName, so GetModel("Cube") is served from the cache without resolving any
        // file.
        InsertModel(aName, std::move(model));
        return true;
    }

    bool ModelFactory::CreateCubeModel()
    {
        PrimitiveGeometry cube = BuildCubeGeometry();
        return CreatePrimitiveModel("Cube", std::move(cube.myVertices), std::move(cube.myIndices));
    }

    bool ModelFactory::CreatePlaneModel()
    {
        PrimitiveGeometry plane = BuildPlaneGeometry();
        return CreatePrimitiveModel("Plane", std::move(plane.myVertices), std::move(plane.myIndices));
    }
}
