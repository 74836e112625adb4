/*
 * Creates an XInput 2 master device pair on a connection of its own, then finds the device ids
 * that the accessors report. The constructor first asks for XInput 2.2. It then sends an AddMaster
 * change built byte by byte, lists every device, and matches names and types to find the pair's
 * master pointer, its master keyboard and its XTest slave keyboard. Any failed step leaves the
 * missing ids at zero, so isValid is false. setDeviceNode needs the slave keyboard id. The
 * destructor removes the pair only when its master pointer was found.
 */
#include "support/XTestDevicePair.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Sends one hierarchy change, laid out as the protocol has it; true when the server took it.
bool changeHierarchy(xcb_connection_t* c, std::vector<uint8_t> change)
{
    // The request carries its length in 4-byte units, so the change is padded up to a multiple of
    // four. An AddMaster for the name "Mouse" has 8 header bytes and 5 name bytes, 13 in all, so
    // it is padded to 16 and sent as 4 units.
    change.resize((change.size() + 3) & ~size_t(3));
    const uint16_t units = uint16_t(change.size() / 4);
    // The unit count goes into bytes 2 and 3, the length slot that the builders leave as zero. It
    // is copied in host byte order, the same order put16 uses for the other fields.
    std::memcpy(change.data() + 2, &units, sizeof units);
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_input_xi_change_hierarchy_checked(
                                 c, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(change.data())));
    // Only whether an error came back matters, so the error is freed at once and its contents are
    // never read.
    std::free(error);
    return error == nullptr;
}

// Appends a 16-bit value in host byte order, the byte order this connection sends its requests in.
void put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + 2);
}

} // namespace

XTestDevicePair::XTestDevicePair(const QString& name)
    : m_conn(std::make_unique<X11Connection>()), m_name(name)
{
    if (!m_conn->isValid())
        return;
    xcb_connection_t* c = m_conn->get();
    // XInput 2.2 is announced before any XI2 request. The reply's contents are not used.
    std::free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));

    const QByteArray utf8 = name.toUtf8();
    std::vector<uint8_t> add;
    // AddMaster layout: type, length, name length, send-core flag, enable flag, then the name
    // bytes. changeHierarchy adds the padding and the length.
    put16(add, XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER);
    put16(add, 0); // the length, filled in when sent
    put16(add, uint16_t(utf8.size()));
    add.push_back(1); // send core events
    add.push_back(1); // enabled
    add.insert(add.end(), utf8.begin(), utf8.end());
    if (!changeHierarchy(c, add))
        return;

    // Lists all devices to learn the ids the server gave the new pair. If the query fails, every
    // id stays zero.
    auto* reply =
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!reply)
        return;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const QString device = QString::fromUtf8(xcb_input_xi_device_info_name(it.data),
                                                 xcb_input_xi_device_info_name_length(it.data));
        // Both the name and the device type must match. A device with a matching name but a
        // different role is therefore not recorded.
        if (device == name + QStringLiteral(" pointer") &&
            it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER)
            m_pointer = it.data->deviceid;
        else if (device == name + QStringLiteral(" keyboard") &&
                 it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD)
            m_keyboard = it.data->deviceid;
        else if (device == keyboardName() && it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD)
            m_xtestKeyboard = it.data->deviceid;
    }
    std::free(reply);
}

bool XTestDevicePair::setDeviceNode(const QString& node)
{
    // Without the slave keyboard there is no device to set the property on.
    if (!m_xtestKeyboard)
        return false;
    xcb_connection_t* c = m_conn->get();
    // The atom is interned by name. If it comes back as none, the result is false even when the
    // server accepted the request.
    const xcb_atom_t property = X11Connection::internAtom(c, "Device Node");
    const QByteArray value = node.toUtf8();
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_input_xi_change_property_checked(c, m_xtestKeyboard, XCB_PROP_MODE_REPLACE, 8, property,
                                                XCB_ATOM_STRING, uint32_t(value.size()), value.constData()));
    std::free(error);
    return property != XCB_NONE && error == nullptr;
}

XTestDevicePair::~XTestDevicePair()
{
    // Only a pair whose master pointer was found is removed. The RemoveMaster change names that
    // pointer, and the Float mode leaves its slaves floating instead of attaching them to another
    // master.
    if (!m_pointer)
        return;
    std::vector<uint8_t> remove;
    put16(remove, XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER);
    put16(remove, 0);
    put16(remove, m_pointer);
    remove.push_back(XCB_INPUT_CHANGE_MODE_FLOAT);
    // A pad byte follows. The return pointer and return keyboard are both zero, since the Float
    // mode does not use them.
    remove.push_back(0);
    put16(remove, 0);
    put16(remove, 0);
    changeHierarchy(m_conn->get(), remove);
}
