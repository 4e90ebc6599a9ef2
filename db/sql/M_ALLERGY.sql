CREATE TABLE "KORU"."M_ALLERGY" (
  "ID" bigint NOT NULL,
  "RNO" integer NOT NULL,
  "HKBN" integer,
  "ADDDTE" timestamp with time zone,
  "ALLEHIN" character varying(64),
  "HANNOU" character varying(64),
  "HJIKI" character varying(8),
  "KAFAMY" integer,
  "KAHOSP" integer,
  "COMM" character varying(100),
  "DELKBN" integer,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "DELDTM" timestamp with time zone,
  "DELUSERID" character varying(24),
  CONSTRAINT "M_ALLERGY_pkey" PRIMARY KEY ("ID", "RNO")
);
ALTER TABLE "KORU"."M_ALLERGY" OWNER TO postgres;
COMMENT ON TABLE "KORU"."M_ALLERGY" IS 'アレルギーマスタ';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."ID" IS '患者ID';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."RNO" IS '連番';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."HKBN" IS 'アレルギー不適応反応区分';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."ADDDTE" IS '登録日';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."ALLEHIN" IS '対象食品・薬品';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."HANNOU" IS '反応';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."HJIKI" IS '発生時期';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."KAFAMY" IS '本人・家族確認';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."KAHOSP" IS '医療従事者確認';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."COMM" IS 'コメント';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."DELKBN" IS '削除区分';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."INSUSERID" IS '登録ユーザーID';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."DELDTM" IS '削除日時';
COMMENT ON COLUMN "KORU"."M_ALLERGY"."DELUSERID" IS '削除ユーザーID';
