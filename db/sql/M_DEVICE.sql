CREATE TABLE "KORU"."M_DEVICE" (
  "ID" bigint NOT NULL,
  "RNO" integer NOT NULL,
  "ADDDTE" timestamp with time zone,
  "DEVICE" character varying(100),
  "COMM" character varying(100),
  "DELKBN" integer,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "DELDTM" timestamp with time zone,
  "DELUSERID" character varying(24),
  CONSTRAINT "M_DEVICE_pkey" PRIMARY KEY ("ID", "RNO")
);
ALTER TABLE "KORU"."M_DEVICE" OWNER TO postgres;
COMMENT ON TABLE "KORU"."M_DEVICE" IS 'デバイスマスタ';
COMMENT ON COLUMN "KORU"."M_DEVICE"."ID" IS '患者ID';
COMMENT ON COLUMN "KORU"."M_DEVICE"."RNO" IS '連番';
COMMENT ON COLUMN "KORU"."M_DEVICE"."ADDDTE" IS '登録日';
COMMENT ON COLUMN "KORU"."M_DEVICE"."DEVICE" IS 'デバイス';
COMMENT ON COLUMN "KORU"."M_DEVICE"."COMM" IS 'コメント';
COMMENT ON COLUMN "KORU"."M_DEVICE"."DELKBN" IS '削除区分';
COMMENT ON COLUMN "KORU"."M_DEVICE"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."M_DEVICE"."INSUSERID" IS '登録ユーザーID';
COMMENT ON COLUMN "KORU"."M_DEVICE"."DELDTM" IS '削除日時';
COMMENT ON COLUMN "KORU"."M_DEVICE"."DELUSERID" IS '削除ユーザーID';
