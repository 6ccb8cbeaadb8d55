// Request bodies and reply readers of the account service client.
#include "VideoCloudHTTPClient.h"

#include "VideoCloudJson.h"

using namespace VideoCloudJson;

// The service gets one message text per ticket, so a stored ticket without a full message sends
// its preview instead. The stored reference seconds go out as an internet date text.
VideoCloudHTTPClient::WireTicket VideoCloudHTTPClient::WireTicket::from(const VideoAccountSupportTicket &ticket)
{
    return {uuidText(ticket.id),
            ticket.title,
            internetDateTimeText(ticket.sentDate()),
            ticket.message.value_or(ticket.preview),
            ticket.email,
            ticket.photoCount};
}

QJsonObject VideoCloudHTTPClient::WireTicket::toJson() const
{
    return {{"id", id},       {"title", title}, {"sentAt", sentAt},
            {"message", message}, {"email", email}, {"photoCount", photoCount}};
}

// The fields are all read before the reader is checked once, so a partly filled ticket is not
// returned. The id passes through a UUID and back to text, which gives toTicket a form it can
// parse; sentAt stays unparsed until then.
VideoCloudResult<VideoCloudHTTPClient::WireTicket> VideoCloudHTTPClient::WireTicket::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(value.toObject());
    WireTicket ticket;
    ticket.id = uuidText(reader.uuid("id"));
    ticket.title = reader.text("title");
    ticket.sentAt = reader.text("sentAt");
    ticket.message = reader.text("message");
    ticket.email = reader.text("email");
    ticket.photoCount = reader.int64("photoCount");
    if (!reader.ok())
        return reader.error();
    return ticket;
}

VideoCloudResult<VideoAccountSupportTicket> VideoCloudHTTPClient::WireTicket::toTicket() const
{
    // Each call accepts one form, so both are tried: a time such as "15:04:05.250" fits the first
    // and "15:04:05" the second.
    auto date = parseInternetDateTime(sentAt, Fraction::Required);
    if (!date)
        date = parseInternetDateTime(sentAt, Fraction::Forbidden);
    if (!date)
        return VideoCloudError::failure(VideoCloudText::invalidSupportDate);
    VideoAccountSupportTicket ticket;
    // Relies on an id written by uuidText, as from and fromJson both do; with other text there may
    // be no value to dereference.
    ticket.id = *parseUuid(id);
    ticket.title = title;
    ticket.sentAt = referenceSecondsFromDate(*date);
    // The wire form has no preview, so it is cut from the message: of 300 characters the preview
    // keeps the first 240, while message below keeps them all.
    ticket.preview = userPerceivedPrefix(message, 240);
    ticket.email = email;
    ticket.photoCount = photoCount;
    ticket.message = message;
    return ticket;
}

QByteArray VideoCloudHTTPClient::historyPayload(const QList<VideoCloudItem> &items)
{
    QJsonArray array;
    for (const VideoCloudItem &item : items)
        array.append(item.toJson());
    return compact({{"items", array}});
}

QByteArray VideoCloudHTTPClient::supportPayload(const QList<VideoAccountSupportTicket> &tickets,
                                                const std::optional<QString> &supportCursor)
{
    QJsonArray wire;
    for (const VideoAccountSupportTicket &ticket : tickets)
        wire.append(WireTicket::from(ticket).toJson());
    // The items list goes out empty, because this request carries tickets and no downloads.
    QJsonObject payload{{"items", QJsonArray()}, {"supportTickets", wire}};
    // Without a cursor the key is left out rather than sent as null.
    if (supportCursor)
        payload.insert("supportCursor", *supportCursor);
    return compact(payload);
}

VideoCloudResult<VideoCloudSupportSyncResult> VideoCloudHTTPClient::readSupportReply(const QByteArray &body)
{
    const auto object = parseObject(body);
    if (!object)
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(*object);
    const auto user = VideoCloudUser::fromJson(reader.object("user"));
    // An error of the reader itself comes first; the user's own error is passed on only when the
    // object was there but its contents were bad.
    if (reader.ok() && !user.ok())
        reader.fail(user.error());
    QList<WireTicket> wire;
    for (const QJsonValue &element : reader.array("tickets")) {
        const auto ticket = WireTicket::fromJson(element);
        if (!ticket.ok()) {
            reader.fail(ticket.error());
            break;
        }
        wire.append(ticket.value());
    }
    VideoCloudSupportSyncResult result;
    result.accepted = reader.textList("accepted");
    result.nextCursor = reader.optionalText("nextCursor");
    // Past this check user is known to hold a value, because a failed user has also failed the
    // reader.
    if (!reader.ok())
        return reader.error();
    result.userID = user.value().id;
    // Dates are converted once the reply is known to have the right shape. One bad date still
    // fails it all, so the caller gets no partial list.
    for (const WireTicket &ticket : wire) {
        const auto converted = ticket.toTicket();
        if (!converted.ok())
            return converted.error();
        result.tickets.append(converted.value());
    }
    return result;
}

VideoCloudResult<QList<VideoLoginDevice>> VideoCloudHTTPClient::readActivityReply(const QByteArray &body)
{
    const auto object = parseObject(body);
    if (!object)
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(*object);
    QList<VideoLoginDevice> devices;
    for (const QJsonValue &element : reader.array("devices")) {
        const auto device = VideoLoginDevice::fromJson(element);
        if (!device.ok())
            return device.error();
        devices.append(device.value());
    }
    // Checked after the loop so that a reply without a devices array is an error and not an empty
    // list.
    if (!reader.ok())
        return reader.error();
    return devices;
}
