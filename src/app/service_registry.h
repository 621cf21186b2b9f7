#pragma once

// Holds one instance of each long-lived service. Services are registered in a fixed order
// with a factory; each is built on its first lookup and kept until the registry goes away,
// which disposes the services it built, newest first, and never builds one for that.

#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace vovedi {

class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry &) = delete;
    ServiceRegistry &operator=(const ServiceRegistry &) = delete;
    ~ServiceRegistry()
    {
        while (!m_creationOrder.empty()) {
            m_creationOrder.back()->instance.reset();
            m_creationOrder.pop_back();
        }
    }

    template<typename Service> void add(std::function<std::unique_ptr<Service>()> factory)
    {
        if (find(typeid(Service)))
            throw std::logic_error(std::string("service registered twice: ") + typeid(Service).name());
        m_entries.push_back(std::make_unique<Entry>(Entry {typeid(Service),
                [f = std::move(factory)]() -> std::unique_ptr<QObject> { return f(); }, nullptr}));
    }

    // Builds the service on its first lookup; the same instance afterwards.
    template<typename Service> [[nodiscard]] Service &get()
    {
        Entry *entry = find(typeid(Service));
        if (!entry)
            throw std::logic_error(std::string("service not registered: ") + typeid(Service).name());
        if (!entry->instance) {
            entry->instance = entry->factory();
            m_creationOrder.push_back(entry);
        }
        return static_cast<Service &>(*entry->instance);
    }

    template<typename Service> [[nodiscard]] bool isCreated() const
    {
        const Entry *entry = find(typeid(Service));
        return entry && entry->instance;
    }

    template<typename Service> [[nodiscard]] bool isRegistered() const
    {
        return find(typeid(Service)) != nullptr;
    }

    // Registration positions (0-based) of the services built so far, in the order they were built.
    [[nodiscard]] std::vector<int> creationOrder() const
    {
        std::vector<int> order;
        for (const Entry *created : m_creationOrder) {
            for (size_t i = 0; i < m_entries.size(); ++i)
                if (m_entries[i].get() == created)
                    order.push_back(static_cast<int>(i));
        }
        return order;
    }

private:
    struct Entry {
        std::type_index type;
        std::function<std::unique_ptr<QObject>()> factory;
        std::unique_ptr<QObject> instance;
    };

    [[nodiscard]] Entry *find(std::type_index type) const
    {
        for (const auto &entry : m_entries)
            if (entry->type == type)
                return entry.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<Entry *> m_creationOrder;
};

} // namespace vovedi
