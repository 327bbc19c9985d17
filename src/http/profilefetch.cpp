#include "http/profilefetch.h"

#include "http/ehttpexception.h"
#include "http/httpcli.h"
#include "text/addressreader.h"

namespace ProfileFetch {

FetchSide run(const QByteArray &url, const RequestOptions &options, const QByteArray &name) {
    FetchSide side;
    side.name = name;
    THttpCli client;
    client.setOptions(options);
    client.setURL(url);
    // A relocation's body is never read, so what arrives is the last response's.
    QObject::connect(&client, &THttpCli::OnDecodedData, &client,
                     [&side](const char *data, qsizetype size) { side.body.append(data, size); });
    QObject::connect(&client, &THttpCli::OnRequestDone, &client,
                     [&side](int, quint16 error) { side.error = error; });
    try {
        client.Get();
    } catch (const EHttpException &) {
        // The status and the error tell what happened.
    }
    side.statusCode = client.StatusCode();
    side.reasonPhrase = client.ReasonPhrase();
    // The last request's own address: the log's Location leaves a relocation's port out.
    side.finalAddress = AddressReader::maskedPassword(client.Location());
    side.contentType = client.ContentType();
    for (const HopTiming &hop : client.Hops()) {
        if (hop.end == HopTiming::End::Relocated)
            side.relocations.append(QByteArray::number(hop.statusCode) + ' ' + hop.reasonPhrase);
    }
    if (!client.Hops().isEmpty()) {
        side.finalAddress = client.Hops().constLast().url;
        side.headerLines = client.Hops().constLast().responseLines;
        side.contentType = client.Hops().constLast().contentType;
    }
    return side;
}

} // namespace ProfileFetch
