CREATE TABLE "KORU"."M_HOSP" (
  "HOSPNO" integer DEFAULT 0 NOT NULL,
  "HOSPNM" character varying(128),
  "HOSPKANA" character varying(128),
  "POSTCD" character varying(12),
  "HOSPADR" character varying(128),
  "TEL" character varying(48),
  "FAX" character varying(48),
  "BIKO" character varying(128),
  CONSTRAINT "M_HOSP_pkey" PRIMARY KEY ("HOSPNO")
);
ALTER TABLE "KORU"."M_HOSP" OWNER TO postgres;
COMMENT ON TABLE "KORU"."M_HOSP" IS '病院マスタ';
COMMENT ON COLUMN "KORU"."M_HOSP"."HOSPNO" IS '施設№';
COMMENT ON COLUMN "KORU"."M_HOSP"."HOSPNM" IS '施設名';
COMMENT ON COLUMN "KORU"."M_HOSP"."HOSPKANA" IS '施設カナ';
COMMENT ON COLUMN "KORU"."M_HOSP"."POSTCD" IS '郵便番号';
COMMENT ON COLUMN "KORU"."M_HOSP"."HOSPADR" IS '住所';
COMMENT ON COLUMN "KORU"."M_HOSP"."TEL" IS '電話番号';
COMMENT ON COLUMN "KORU"."M_HOSP"."FAX" IS 'FAX番号';
COMMENT ON COLUMN "KORU"."M_HOSP"."BIKO" IS '備考';
