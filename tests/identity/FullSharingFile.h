#pragma once

// Every key of the document and every field of every record, optional ones
// included, with texts that need escaping ("/" and "+" in base64).
inline const char *const kFullSharingFile = R"({
  "connections": [{
    "id": "0123456789abcdef0123456789abcdef",
    "name": "Ann Lee",
    "mac": "Studio",
    "email": "ann@example.com",
    "signingKey": "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=",
    "agreementKey": "",
    "state": "connected",
    "addedAt": "2025-03-14T09:26:53Z",
    "lastSeen": "2025-03-15T10:00:00Z",
    "addresses": ["192.168.1.20:47470", "Studio.local:47470"],
    "isNew": true
  }],
  "removed": [{
    "id": "fedcba9876543210fedcba9876543210",
    "name": "Bo",
    "mac": "Laptop",
    "signingKey": "AgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgI=",
    "agreementKey": "AwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwM=",
    "state": "waiting",
    "addedAt": "2024-12-31T23:59:59Z",
    "addresses": []
  }],
  "shares": {
    "6F9619FF-8B86-D011-B42D-00C04FC964FF": {
      "0123456789abcdef0123456789abcdef": "open",
      "fedcba9876543210fedcba9876543210": "openAndStart"
    }
  },
  "received": [{
    "ownerID": "0123456789abcdef0123456789abcdef",
    "info": {
      "id": "A1B2C3D4-0000-4000-8000-000000000001",
      "name": "Notes / Drafts",
      "summary": "Where the notes live",
      "kind": "App",
      "isRunning": true,
      "canStart": false,
      "acceptsFeedback": true,
      "icon": "/9j/4AAQ+w=="
    },
    "state": "available",
    "lastChecked": "2025-03-16T08:00:00Z"
  }, {
    "ownerID": "0123456789abcdef0123456789abcdef",
    "info": {
      "id": "A1B2C3D4-0000-4000-8000-000000000002",
      "name": "Site",
      "summary": "",
      "kind": "Link",
      "isRunning": false,
      "canStart": true
    },
    "state": "ownerRemovedMe"
  }],
  "tickets": [{
    "id": "5f0c3a2e-8d1b-4c55-9a7e-2b3c4d5e6f70",
    "secret": "BAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ=",
    "createdAt": "2025-03-10T12:00:00Z",
    "imletID": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
    "link": {"url": "https://invite.example/i/AbCdEf0123#key_-", "id": "AbCdEf0123", "revokeToken": "tok"},
    "isReusable": true,
    "connectsOne": false,
    "blocked": ["fedcba9876543210fedcba9876543210"]
  }, {
    "id": "00000000-0000-4000-8000-000000000000",
    "secret": "BQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQU=",
    "createdAt": "2025-03-11T12:00:00Z",
    "isReusable": false,
    "connectsOne": true
  }],
  "feedback": ["6F9619FF-8B86-D011-B42D-00C04FC964FF"],
  "pendingJoins": {
    "fedcba9876543210fedcba9876543210": {"name": "Bo", "mac": "Laptop", "publicKey": "AgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgI=", "ticketID": "t-1"}
  },
  "shareRequests": {"6F9619FF-8B86-D011-B42D-00C04FC964FF": ["fedcba9876543210fedcba9876543210"]},
  "opened": {"6F9619FF-8B86-D011-B42D-00C04FC964FF": {"0123456789abcdef0123456789abcdef": "2025-03-16T09:30:00Z"}}
})";
