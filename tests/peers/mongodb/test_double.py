"""Checks the MongoDB double against Debian's pymongo: the same wire protocol, login, cursors,
writes and errors that a real server gives, seen from an independent client."""
import os
import sys
import unittest
import uuid

import bson
import pymongo
from bson.decimal128 import Decimal128
from bson.int64 import Int64
from bson.son import SON
from bson.timestamp import Timestamp

URI = os.environ.get("VORN_TEST_MONGODB_URI")


def client(uri=URI):
    return pymongo.MongoClient(uri, serverSelectionTimeoutMS=5000, uuidRepresentation="standard")


@unittest.skipUnless(URI, "VORN_TEST_MONGODB_URI is not set")
class DoubleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = client()
        cls.db = cls.client["pymongo_" + uuid.uuid4().hex[:8]]

    @classmethod
    def tearDownClass(cls):
        cls.client.close()

    def test_login(self):
        self.assertEqual(self.db.command("ping")["ok"], 1)
        self.assertEqual(self.client.server_info()["version"], "4.4.0")
        wrong = URI.replace(os.environ["VORN_TEST_MONGODB_PASSWORD"], "wrong")
        with self.assertRaises(pymongo.errors.OperationFailure) as caught:
            client(wrong).chinook.command("ping")
        self.assertEqual(caught.exception.code, 18)

    def test_chinook_pages(self):
        tracks = self.client.chinook.Track
        self.assertEqual(len(list(tracks.find({}).skip(3300).limit(300))), 203)
        # Default batches of 101 documents: a 300-document page takes getMore rounds.
        self.assertEqual(len(list(tracks.find({}).limit(300).batch_size(50))), 300)
        self.assertEqual(len(list(tracks.find({"Milliseconds": {"$gt": 300000}}))), 1069)
        names = [d["Name"] for d in self.client.chinook.Genre.find({}).sort("Name", -1).limit(2)]
        self.assertEqual(names, ["World", "TV Shows"])
        cursor = tracks.find({}).batch_size(10)
        next(cursor)
        cursor.close()

    def test_types_survive(self):
        coll = self.db.types
        doc = {"_id": 1, "i32": 7, "i64": Int64(7), "d": 7.0, "dec": Decimal128("7.10"),
               "bin": bson.Binary(b"\x01\x02", 0), "uuid": uuid.UUID(int=5),
               "ts": Timestamp(10, 2), "re": bson.Regex("^a", "i"), "nested": {"a": [1, {"b": None}]}}
        coll.insert_one(doc)
        raw = coll.find_one({"_id": 1}, {})
        codec = bson.codec_options.CodecOptions(uuid_representation=4)
        back = bson.decode(bson.encode(raw, codec_options=codec), codec_options=codec)
        self.assertIsInstance(back["i64"], Int64)
        self.assertNotIsInstance(back["i32"], Int64)
        self.assertIsInstance(back["d"], float)
        self.assertEqual(back["dec"], Decimal128("7.10"))
        self.assertEqual(back["ts"], Timestamp(10, 2))
        self.assertEqual(back["nested"], {"a": [1, {"b": None}]})
        self.assertEqual(list(back.keys()), list(doc.keys()))

    def test_key_order_is_kept(self):
        coll = self.db.order
        # Keys that look like numbers stay where they were written, also when nested and replaced.
        coll.insert_one(SON([("_id", 1), ("z", 1), ("10", 2), ("a", SON([("b", 1), ("2", 2)]))]))
        stored = coll.find_one({"_id": 1})
        self.assertEqual(list(stored.keys()), ["_id", "z", "10", "a"])
        self.assertEqual(list(stored["a"].keys()), ["b", "2"])
        coll.replace_one({"_id": 1}, SON([("y", 1), ("7", 2), ("_id", 1), ("b", 3)]))
        self.assertEqual(list(coll.find_one({"_id": 1}).keys()), ["_id", "y", "7", "b"])
        # Without an _id the server puts its own first.
        coll.insert_one(SON([("9", 1), ("k", 2)]))
        self.assertEqual(list(coll.find_one({"k": 2}).keys()), ["_id", "9", "k"])

    def test_binary_subtype_is_compared(self):
        coll = self.db.binary
        data = b"\x0f" * 16
        coll.insert_one({"_id": bson.Binary(data, 4), "v": bson.Binary(data, 0)})
        self.assertEqual(len(list(coll.find({"v": bson.Binary(data, 0)}))), 1)
        self.assertEqual(len(list(coll.find({"v": bson.Binary(data, 4)}))), 0)
        self.assertEqual(len(list(coll.find({"_id": bson.Binary(data, 0)}))), 0)
        self.assertEqual(coll.delete_one({"_id": bson.Binary(data, 0)}).deleted_count, 0)
        # Another subtype is another _id.
        coll.insert_one({"_id": bson.Binary(data, 0)})
        self.assertEqual(len(list(coll.find({}))), 2)

    def test_listed_databases(self):
        names = self.client.list_database_names()
        for name in ("admin", "config", "local", "chinook"):
            self.assertIn(name, names)
        self.assertEqual(names, sorted(names))
        self.assertIn("system.version", self.client.admin.list_collection_names())
        # A database is listed while it holds a collection.
        scratch = self.client["scratch_" + uuid.uuid4().hex[:8]]
        self.assertNotIn(scratch.name, self.client.list_database_names())
        scratch.create_collection("only")
        self.assertIn(scratch.name, self.client.list_database_names())
        scratch.drop_collection("only")
        self.assertNotIn(scratch.name, self.client.list_database_names())
        # Neither does an update that matches nothing create one.
        scratch.none.replace_one({"_id": 1}, {"n": 1})
        self.assertNotIn(scratch.name, self.client.list_database_names())

    def test_writes_and_errors(self):
        coll = self.db.writes
        coll.insert_one({"_id": "a", "n": 1})
        with self.assertRaises(pymongo.errors.DuplicateKeyError) as caught:
            coll.insert_one({"_id": "a", "n": 2})
        self.assertEqual(caught.exception.code, 11000)
        same = coll.replace_one({"_id": "a"}, {"n": 1})
        self.assertEqual((same.matched_count, same.modified_count), (1, 0))
        changed = coll.replace_one({"_id": "a"}, {"n": 3})
        self.assertEqual((changed.matched_count, changed.modified_count), (1, 1))
        self.assertEqual(coll.find_one({"_id": "a"}), {"_id": "a", "n": 3})
        self.assertEqual(coll.replace_one({"_id": "zz"}, {"n": 3}).matched_count, 0)
        self.assertEqual(coll.delete_one({"_id": "zz"}).deleted_count, 0)
        self.assertEqual(coll.delete_one({"_id": "a"}).deleted_count, 1)
        self.db.create_collection("made")
        with self.assertRaises(pymongo.errors.CollectionInvalid):
            self.db.create_collection("made")
        with self.assertRaises(pymongo.errors.OperationFailure) as caught:
            self.db.command("create", "made")
        self.assertEqual(caught.exception.code, 48)
        self.assertIn("made", self.db.list_collection_names())
        self.db.drop_collection("made")
        self.assertNotIn("made", self.db.list_collection_names())
        with self.assertRaises(pymongo.errors.OperationFailure) as caught:
            self.db.command("frobnicate")
        self.assertEqual(caught.exception.code, 59)


if __name__ == "__main__":
    result = unittest.main(exit=False).result
    if not URI and os.environ.get("VORN_TEST_REQUIRE_SERVERS"):
        sys.exit(1)
    sys.exit(0 if result.wasSuccessful() else 1)
